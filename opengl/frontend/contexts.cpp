/*
 * Implements the context exports of the driver and the WGL commands for a separate read drawable.
 * A new context is joined to its drawable once, so that its state can be set up, and then leaves
 * it; making it current joins it again and returns its dispatch table. JoinDrawable and
 * LeaveDrawable are the pair that takes and gives back the reference to the drawable, the place in
 * its list of contexts and the command buffer. The handle's ownerThread tells which thread has the
 * context current, and zero means none. Exports that look up a context by id do so under the
 * hardware lock.
 */
#include "opengl/frontend/contexts.h"

#include <gldrv.h>

#include "common/scope_guard.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/errors.h"
#include "opengl/base/linked_list.h"
#include "opengl/frontend/context_description.h"
#include "opengl/frontend/context_lifecycle.h"
#include "opengl/frontend/entries.h"
#include "opengl/frontend/hardware_layers.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/context_settings.h"
#include "opengl/services/contexts.h"
#include "opengl/services/drawable_services.h"
#include "opengl/services/pixel_formats.h"
#include "opengl/services/settings.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/draw_buffer_state.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {
namespace {

// Raised before use, so the first id is 1 and zero remains free to mean failure. It changes only
// under the hardware lock.
constinit DHGLRC lastHandleId = 0;

// For the exports, all of which answer a failure with zero.
template <typename Result = BOOL>
Result Fail(uint32_t error) {
  IcdSetLastError(error);
  return Result();
}

// An id is searched for in the process's list and not converted to a pointer, so one that is
// unknown or already deleted gives null. The caller holds the hardware lock, which keeps the list
// still.
GlContext* FindContext(DHGLRC id) {
  const ContextHandleRecord* handle = FindLinked(IcdFirstContextHandle(), &ContextHandleRecord::nextInProcess,
                                                 [&](const ContextHandleRecord& each) { return each.id == id; });
  return handle ? handle->context : nullptr;
}

// A context that is current on the calling thread does not count, so that thread may still delete
// it, bind it again or let it join another's lists.
bool IsCurrentElsewhere(const GlContext& ctx) {
  return ctx.handle->ownerThread != 0 && ctx.handle->ownerThread != GetCurrentThreadId();
}

bool CanDrawInto(const GlContext& ctx, const Drawable& drawable) {
  if (ctx.generation != drawable.generation) return false;
  if (ctx.IndexAsColor > 0 && !drawable.hasOverlay) return false;
  DrawableFormat format = IcdFormatOfPlane(*drawable.format, ctx.IndexAsColor);
  // The context's own value is put in before the comparison, so a difference in swapByCopy alone
  // does not make a drawable unfit. The other fields count through the equality operator.
  format.swapByCopy = ctx.bufferSetFormat->swapByCopy;
  return format == DrawableFormat{*ctx.colorModeFormat, *ctx.channelFormat, *ctx.ancillaryFormat, *ctx.bufferSetFormat};
}

// Undoes JoinDrawable, also when that failed halfway. The drawable is released last, because this
// may be its last reference and the steps before still use it.
void LeaveDrawable(GlContext& ctx) {
  Drawable& drawable = *ctx.drawable;
  CallIfSet(ctx.layer->ParkOpenPrimitive, ctx);
  // The check is needed because JoinDrawable also comes here when KifInitCommandBuffer has failed.
  if (ctx.commands->CommandBufferAcquired) KifReleaseContextCommandBuffer(ctx);
  // A read drawable has a reference of its own only when it differs from the draw drawable;
  // releasing it unconditionally would drop one reference too many.
  if (ctx.readDrawable != &drawable) IcdReleaseDrawable(*ctx.readDrawable);
  IcdUnbindDrawableBuffers(ctx);
  Unlink(drawable.contexts, *ctx.handle, &ContextHandleRecord::nextOnDrawable);
  IcdReleaseDrawable(drawable);
}

// Gives the context a reference to the drawable, and a command buffer.
bool JoinDrawable(GlContext& ctx, Drawable& drawable) {
  IcdHandleDisplayChange(drawable);
  IcdHandleWindowChange(drawable);
  // This is tested after pending changes are applied and before anything is taken, so there is
  // nothing to undo.
  if (drawable.width == 0) return false;

  ++drawable.refCount;
  // Drawing and reading start on the same drawable and share the one reference counted above.
  ctx.drawable = ctx.readDrawable = &drawable;
  ctx.handle->window = drawable.window;
  ctx.handle->pendingChanges = 0;
  PushFront(drawable.contexts, *ctx.handle, &ContextHandleRecord::nextOnDrawable);
  if (KifInitCommandBuffer(ctx)) return true;
  // Gives back the reference and the list entry, so a caller that gets false must not call
  // LeaveDrawable itself.
  LeaveDrawable(ctx);
  return false;
}

bool OpenKernelInterface(GlContext& ctx, HDC dc) {
  KifResetSubmitState(ctx);
  if (!KifOpenContextDevice(ctx, dc) || !KifOpenSharedMemory(ctx)) return false;
  if (!ctx.layer->MemoryBlitCallback) ctx.commands->DRM_flags &= ~CommandBufferState::kSubmitThroughRing;
  return true;
}

// The draw surface is validated first because its validity is then copied to the buffer surface.
// Both the first setup and every later binding pass through here after joining, so a layer with
// EmitFullState sends its whole state each time.
void StartCommandStream(GlContext& ctx) {
  ctx.layerValidation->UpdateDrawSurface(ctx);
  ctx.commands->BufferSurfaceValid = ctx.commands->DrawSurfaceValid;
  CallIfSet(ctx.layerValidation->EmitFullState, ctx);
}

// A layer sets itself up by writing packets, so a new context is bound once. From then on its state is complete, and
// it can be shared or copied into before the application first makes it current.
bool SetUpOnDrawable(GlContext& ctx, Drawable& drawable) {
  const BorrowedContext borrowed(ctx);
  if (!JoinDrawable(ctx, drawable)) return false;
  // Runs on success as well as on failure, so the context ends up off the drawable either way. It
  // stands after the join, since a failed join has already cleaned up, and after the borrowing, so
  // that it is destroyed first and LeaveDrawable still runs with the context borrowed.
  const ScopeGuard leave([&] { LeaveDrawable(ctx); });
  if (!IcdInitContextState(ctx)) return false;

  IcdEnterDrawable(ctx);
  StartCommandStream(ctx);
  // The setup packets have to be submitted before the guard gives up the command buffer.
  KifFlushCommandBuffer(ctx);
  ctx.everCurrent = false;  // The first viewport is that of the drawable which the application chooses.
  return true;
}

OwnedContext IcdCreateContext(HDC dc, Drawable& drawable, int plane) {
  OwnedContext ctx = IcdConstructContext({
      .format = IcdFormatOfPlane(*drawable.format, plane),
      .settings = IcdReadContextSettings(IcdGetAdapterOpenGLKey(dc)),
      .generation = drawable.generation,
      .plane = plane,
      .layer = IcdFindLayer(drawable.generation),
  });
  // The steps run from left to right and stop at the first failure; the owning pointer then
  // disposes of the unfinished context.
  if (!ctx || !OpenKernelInterface(*ctx, dc) || !SetUpOnDrawable(*ctx, drawable)) return nullptr;
  return ctx;
}

// The caller makes sure that no other thread has the context current. The handle leaves the list
// before the context is destroyed, so a later search cannot find it.
void DeleteContext(GlContext& ctx) {
  if (&ctx == CurrentContextOrNull()) IcdReleaseCurrentContext();
  if (ctx.drawable) LeaveDrawable(ctx);  // Its thread ended with the process.
  IcdUnlistContextHandle(*ctx.handle);
  // Commands already submitted may still use the context's memory, so they have to finish before
  // it is freed.
  IcdWaitForIdle(ctx);
  IcdDestroyContext(&ctx);
}

bool UsesFrontBuffer(const GlContext& ctx) {
  const auto isFront = [](GLenum buffer) { return buffer == GL_FRONT || buffer == GL_FRONT_AND_BACK; };
  return std::ranges::any_of(ctx.drawBuffers->resolved, isFront) ||
         ctx.surfaces->ReadSurfaceBit == SW_ACCESS_FRONT_LEFT;
}

bool IcdMakeCurrent(GlContext& ctx, Drawable& drawable) {
  // Set before joining, so that the calls made while joining already find this context current. If
  // joining fails, the thread is left with none.
  IcdSetCurrentContext(&ctx);
  if (!JoinDrawable(ctx, drawable)) {
    IcdSetCurrentContext(nullptr);
    return false;
  }
  // Written only after the join has succeeded; a failed attempt must not leave the context looking
  // busy to other threads.
  ctx.handle->ownerThread = GetCurrentThreadId();
  if (UsesFrontBuffer(ctx)) KifAllocBackBuffer(drawable);
  IcdEnterDrawable(ctx);
  StartCommandStream(ctx);
  return true;
}

BOOL IcdMakeContextCurrentARB(HDC drawDc, HDC readDc, HGLRC context) {
  // The system library has to know of the new context, so it does the binding.
  if (!wglMakeCurrent(drawDc, context)) return FALSE;
  GlContext* ctx = CurrentContextOrNull();
  // The binding succeeded with no context, so there is no read drawable to set.
  if (!ctx) return TRUE;

  // Taken only now because wglMakeCurrent calls back into DrvSetContext, which takes the lock for
  // itself.
  const HardwareLock lock;
  Drawable* source = lock ? IcdFindDrawable(readDc) : nullptr;
  if (!source || !CanDrawInto(*ctx, *source)) {
    // The draw binding has already been made, so it is undone as a whole. The context that was
    // current before the call is not restored.
    wglMakeCurrent(nullptr, nullptr);
    return Fail(source ? ERROR_INVALID_PIXEL_FORMAT : ERROR_INVALID_HANDLE);
  }
  if (ctx->readDrawable != ctx->drawable) IcdReleaseDrawable(*ctx->readDrawable);
  // Keeps the rule that LeaveDrawable relies on: a read drawable is counted separately only when
  // it is not the draw drawable.
  if (source != ctx->drawable) {
    ++source->refCount;
    IcdHandleWindowChange(*source);
  }
  ctx->readDrawable = source;
  ctx->handle->readDc = readDc;
  IcdBindDrawableBuffers(*ctx);
  return TRUE;
}

HDC IcdGetCurrentReadDCARB() {
  const GlContext* ctx = CurrentContextOrNull();
  return ctx ? ctx->handle->readDc : nullptr;
}

}  // namespace

void IcdReleaseCurrentContext() {
  GlContext* ctx = CurrentContextOrNull();
  if (!ctx) return;
  // DrvSetContext and DrvDeleteContext already hold the lock when they get here, so it has to nest
  // on one thread.
  const HardwareLock lock;
  if (!lock) return;

  // Attributes are synchronized before the flush, and the flush comes before LeaveDrawable, which
  // gives up the command buffer.
  CallIfSet(ctx->layerVertices->SyncCurrentAttributes, *ctx);
  ctx->procs->FlushContext(*ctx);
  LeaveDrawable(*ctx);
  ctx->handle->ownerThread = 0;
  ctx->handle->setTable = nullptr;
  IcdSetCurrentContext(nullptr);
}

// The head of the list is fetched anew each time because DeleteContext unlists the handle just
// used, which is also what ends the loop.
void IcdDestroyAllContexts() {
  while (ContextHandleRecord* handle = IcdFirstContextHandle()) DeleteContext(*handle->context);
}

void IcdInstallMakeCurrentEntries(DispatchTable& table) {
  table.wglMakeContextCurrentARB = IcdMakeContextCurrentARB;
  table.wglGetCurrentReadDCARB = IcdGetCurrentReadDCARB;
}

DLLEXPORT DHGLRC DrvCreateLayerContext(HDC dc, INT plane) {
  const HardwareLock lock;
  if (!lock) return 0;
  Drawable* drawable = IcdFindDrawable(dc);
  if (!drawable) return Fail<DHGLRC>(ERROR_INVALID_PIXEL_FORMAT);
  // Plane 0 is the main plane. The only other one accepted is the overlay plane, and only on a
  // drawable that has it.
  if (plane != 0 && !(plane == kOverlayPlane && drawable->hasOverlay)) return Fail<DHGLRC>(ERROR_INVALID_PARAMETER);

  // Ownership passes from the smart pointer to the handle list; from here on DeleteContext is what
  // frees the context.
  GlContext* ctx = IcdCreateContext(dc, *drawable, plane).release();
  if (!ctx) return Fail<DHGLRC>(ERROR_NOT_ENOUGH_MEMORY);
  IcdListContextHandle(*ctx->handle);
  return ctx->handle->id = ++lastHandleId;
}

DLLEXPORT DHGLRC DrvCreateContext(HDC dc) { return DrvCreateLayerContext(dc, 0); }

DLLEXPORT BOOL DrvDeleteContext(DHGLRC id) {
  const HardwareLock lock;
  if (!lock) return FALSE;
  GlContext* ctx = FindContext(id);
  if (!ctx) return Fail(ERROR_INVALID_HANDLE);
  if (IsCurrentElsewhere(*ctx)) return Fail(ERROR_BUSY);
  DeleteContext(*ctx);
  return TRUE;
}

DLLEXPORT PGLCLTPROCTABLE DrvSetContext(HDC dc, DHGLRC id, PFN_SETPROCTABLE setProcTable) {
  const HardwareLock lock;
  if (!lock) return nullptr;
  GlContext* ctx = FindContext(id);
  if (!ctx) return Fail<PGLCLTPROCTABLE>(ERROR_INVALID_HANDLE);
  // A bad id or a busy context is refused before the old context is released, so the thread keeps
  // its binding. The failures further down leave it without a context.
  if (IsCurrentElsewhere(*ctx)) return Fail<PGLCLTPROCTABLE>(ERROR_BUSY);

  // This comes first because it may drop the last reference to a drawable.
  IcdReleaseCurrentContext();
  Drawable* drawable = IcdFindDrawable(dc);
  if (!drawable || !CanDrawInto(*ctx, *drawable)) return Fail<PGLCLTPROCTABLE>(ERROR_INVALID_PIXEL_FORMAT);
  if (!IcdMakeCurrent(*ctx, *drawable)) return Fail<PGLCLTPROCTABLE>(ERROR_NOT_ENOUGH_MEMORY);

  // A plain binding reads from the drawable it draws to; IcdMakeContextCurrentARB replaces readDc
  // afterwards if asked to.
  ctx->handle->dc = ctx->handle->readDc = dc;
  ctx->handle->setTable = setProcTable;
  // The cast relies on the layout that the static assertions in dispatch.cpp check.
  return reinterpret_cast<PGLCLTPROCTABLE>(ctx->dispatch);
}

DLLEXPORT BOOL DrvReleaseContext(DHGLRC id) {
  const GlContext* ctx = CurrentContextOrNull();
  if (!ctx || ctx->handle->id != id) return Fail(ERROR_INVALID_HANDLE);
  IcdReleaseCurrentContext();
  return TRUE;
}

DLLEXPORT BOOL DrvShareLists(DHGLRC sourceId, DHGLRC joiningId) {
  const HardwareLock lock;
  if (!lock) return FALSE;
  GlContext* source = FindContext(sourceId);
  GlContext* joining = FindContext(joiningId);
  if (!source || !joining) return Fail(ERROR_INVALID_HANDLE);
  if (source == joining) return TRUE;
  if (source->generation != joining->generation) return Fail(ERROR_INVALID_PARAMETER);
  // Only the joining context gives up its objects, so only it must not be current on another
  // thread. The source may be.
  if (IsCurrentElsewhere(*joining)) return Fail(ERROR_BUSY);

  // Its commands may still use the objects that it is about to give up.
  joining->procs->FinishContext(*joining);
  return IcdShareContextObjects(*joining, *source) ? TRUE : Fail(ERROR_NOT_ENOUGH_MEMORY);
}

DLLEXPORT BOOL DrvCopyContext(DHGLRC sourceId, DHGLRC destinationId, UINT mask) {
  const HardwareLock lock;
  if (!lock) return FALSE;
  GlContext* source = FindContext(sourceId);
  GlContext* destination = FindContext(destinationId);
  if (!source || !destination) return Fail(ERROR_INVALID_HANDLE);
  // Stricter than deleting or sharing: the destination may not be current even on the calling
  // thread.
  if (destination->handle->ownerThread != 0) return Fail(ERROR_BUSY);
  if (source == destination || source->generation != destination->generation) return Fail(ERROR_INVALID_PARAMETER);

  const BorrowedContext borrowed(*destination);
  if (!destination->procs->CopyContextState(*destination, *source, mask)) return Fail(ERROR_NOT_ENOUGH_MEMORY);
  // The copied viewport must not give way to the default one.
  if (mask & GL_VIEWPORT_BIT) destination->everCurrent |= source->everCurrent;
  return TRUE;
}

}  // namespace zrv::gl
