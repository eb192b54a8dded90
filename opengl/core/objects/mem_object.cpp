/*
 * Creates, finds and frees memory objects, and puts their entry points into the dispatch table. An
 * allocation is first described, then given one contiguous run of handles in the context's table,
 * then one surface for each leaf. All handles of an object point to the same heap description, so
 * a lookup is a single array access and the description is deleted once. A null description marks
 * a free handle, and lookup, reuse and teardown all rely on that.
 */
#include "opengl/core/objects/mem_object.h"

#include <climits>
#include <tuple>

#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/entries.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/state/device.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/object_state.h"

namespace zrv::gl {
namespace {

constexpr size_t kInitialHandles = 1000;
// Far more leaves than any adapter has blocks for.
constexpr uint64_t kMaxHandlesPerObject = 1 << 20;
// The answer to a test that succeeds. No object is made for it, so it must not be used as a
// handle.
constexpr GLuint kTestPassed = 1;

std::span<MemObjectHandle> HandlesOf(const MemObjectTable& table, const MemObjectDescription& object) {
  return table.handles.Span().subspan(object.firstHandle, object.handleCount);
}

// Looks for `count` adjacent handles below nextFree whose description is null. They may come from
// several deleted objects that lay side by side.
std::optional<uint32_t> FindFreedRun(const MemObjectTable& table, uint32_t count) {
  if (count >= table.nextFree - MemObjectTable::kFirstHandle) return std::nullopt;
  const auto* begin = table.handles.begin();
  const auto run = std::ranges::search_n(begin + MemObjectTable::kFirstHandle, begin + table.nextFree, count, nullptr,
                                         {}, &MemObjectHandle::description);
  return run.empty() ? std::nullopt : std::optional<uint32_t>(run.begin() - begin);
}

// Freed handles are used again only once the array is full.
std::optional<uint32_t> TakeHandles(MemObjectTable& table, uint32_t count) {
  // Added in 64 bits, so that a large count cannot wrap and pass the size check below.
  const uint64_t end = uint64_t{table.nextFree} + count;
  if (end > table.handles.size()) {
    // A reused run lies below nextFree, which therefore stays where it is.
    if (const auto run = FindFreedRun(table, count)) return run;
    // With 1000 handles, nextFree at 990 and a count of 20, end is 1010 and the array grows to
    // 2000.
    const size_t grown = std::max<size_t>({kInitialHandles, 2 * table.handles.size(), end});
    if (end > UINT32_MAX || !table.handles.Resize(grown)) return std::nullopt;
  }
  return std::exchange(table.nextFree, static_cast<uint32_t>(end));
}

// An exact or at-most policy refuses a surface larger than requested. At 100 elements of 4 bytes,
// a pitch of 512 exceeds 400 and passes only under the other policies. Vertex data then also needs
// a pitch that is a whole number of elements.
bool AcceptsSurface(const MemObjectDescription& object, const BlockAllocRequest& request, const BlockReply& surface) {
  const uint32_t elementBytes = object.format.bitsPerElement / CHAR_BIT;
  if (surface.pitch <= uint64_t{request.width} * elementBytes && surface.height <= request.height) return true;
  if (object.sizePolicy == mem_enum::kExact || object.sizePolicy == mem_enum::kAtMost) return false;
  return !object.Has(MemFlag::kVertexData) || surface.pitch % elementBytes == 0;
}

GLenum AllocateLeaf(GlContext& ctx, const MemObjectDescription& object, uint32_t leaf, MemObjectHandle& handle) {
  using namespace block_flags;
  // Levels vary fastest among the leaves, so the remainder is the level: with 7 levels, leaf 9 is
  // level 2, and a 64x16 image gets a 16x4 surface there.
  const uint32_t level = object.Has(MemFlag::kMipmap) ? leaf % object.levels : 0;
  const BlockAllocRequest request{.flags = kLocal | kMapped | (object.Has(MemFlag::kImage) ? kShared | kUsageData : 0),
                                  .formatCode = object.format.hwFormat,
                                  .elementCode = object.format.bitsPerElement,
                                  .width = static_cast<uint32_t>(std::max(object.width >> level, 1)),
                                  .height = static_cast<uint32_t>(std::max(object.height >> level, 1))};
  BlockReply surface;
  if (KifAllocSurfaceMemory(*ctx.device, request, surface) != KIF_STATUS_OK) return GL_OUT_OF_MEMORY;
  // Stored before the surface is judged, so that FreeObject also gives back one that is refused.
  handle.surface = surface.handle;
  return AcceptsSurface(object, request, surface) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

void FreeObject(GlContext& ctx, const MemObjectDescription& object) {
  // `object` may be the very description deleted on the next line, so the span is taken first and
  // `object` is not read again.
  const std::span<MemObjectHandle> handles = HandlesOf(ctx.objects->memObjects, object);
  IcdDelete(handles.front().description);
  for (MemObjectHandle& handle : handles) {
    // Handles without a surface of their own, such as the first one or leaves not reached before a
    // failure, hold 0.
    if (handle.surface != 0) KifFreeSurfaceMemory(*ctx.device, handle.surface);
    handle = {};
  }
}

// Completes the description with the handles that it was given.
GLenum CreateObject(GlContext& ctx, MemObjectDescription& description) {
  const MemLayout layout(description);
  Owned<MemObjectDescription> owned = MakeOwned<MemObjectDescription>();
  // The limit also makes the narrowing to 32 bits below lossless.
  if (!owned || layout.HandleCount() > kMaxHandlesPerObject) return GL_OUT_OF_MEMORY;
  description.handleCount = static_cast<uint32_t>(layout.HandleCount());
  const auto first = TakeHandles(ctx.objects->memObjects, description.handleCount);
  if (!first) return GL_OUT_OF_MEMORY;

  description.firstHandle = *first;
  *owned = description;
  // Taken only after TakeHandles, which may have resized the array. From the fill on, the handles
  // own the description, and FreeObject is the way to undo everything.
  const std::span<MemObjectHandle> handles = HandlesOf(ctx.objects->memObjects, description);
  std::ranges::fill(handles, MemObjectHandle{owned.release()});
  for (uint32_t leaf = 0; leaf < layout.LeafCount(); ++leaf) {
    if (const GLenum error = AllocateLeaf(ctx, description, leaf, handles[1 + leaf])) {
      FreeObject(ctx, description);
      return error;
    }
  }
  return GL_NO_ERROR;
}

GLuint CoreAllocMem3DZRV(GLenum format, GLsizei width, GLsizei height, GLsizei depth, GLsizei count, const GLenum* keys,
                         const GLint* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return 0;

  MemObjectDescription description;
  // Stands when a positive count comes without keys or values, since such a request is never
  // described.
  GLenum error = GL_INVALID_VALUE;
  if (count <= 0 || (keys && values)) {
    const MemRequest request{format, width, height, depth, std::span(keys, std::max(count, 0)), values};
    error = CoreDescribeMemObject(request, 1 << (ctx.limits->maxTextureLevels - 1), description);
  }
  // Must precede CreateObject: a test allocates nothing and reports failure by 0 alone, without a
  // GL error.
  if (description.Has(MemFlag::kTestOnly)) return error == GL_NO_ERROR ? kTestPassed : 0;

  if (error == GL_NO_ERROR) error = CreateObject(ctx, description);
  if (error == GL_NO_ERROR) return description.firstHandle;
  IcdSetGlError(error);
  return 0;
}

GLuint CoreAllocMem2DZRV(GLenum format, GLsizei width, GLsizei height, GLsizei count, const GLenum* keys,
                         const GLint* values) {
  return CoreAllocMem3DZRV(format, width, height, 1, count, keys, values);
}

GLuint CoreAllocMem1DZRV(GLenum format, GLsizei width, GLsizei count, const GLenum* keys, const GLint* values) {
  return CoreAllocMem3DZRV(format, width, 1, 1, count, keys, values);
}

void CoreDeleteMemZRV(GLuint handle) {
  GlContext& ctx = CurrentContext();
  const MemObjectDescription* object = CoreFindMemObject(ctx, handle);
  // Only the first handle deletes an object, and all its children go with it. For an unknown
  // handle the lookup has already recorded the error.
  if (object) object->firstHandle == handle ? FreeObject(ctx, *object) : IcdSetGlError(GL_INVALID_OPERATION);
}

// The image, copy and flux commands check their handles, and that is all they do.
template <size_t... kHandlePositions, typename... Arguments>
void InstallHandleCheck(void (*&slot)(Arguments...)) {
  // The argument types are deduced from the slot, and the lambda captures nothing, so it converts
  // to the plain function pointer stored there.
  slot = [](Arguments... arguments) {
    const std::tuple all{arguments...};
    (CoreFindMemObject(CurrentContext(), std::get<kHandlePositions>(all)), ...);
  };
}

}  // namespace

const MemObjectDescription* CoreFindMemObject(GlContext& ctx, GLuint handle) {
  const auto& handles = ctx.objects->memObjects.handles;
  // The bound must be tested before the array is indexed, as the handle comes straight from the
  // caller.
  if (!IsInsidePrimitive(ctx) && handle < handles.size() && handles[handle].description)
    return handles[handle].description;
  IcdSetGlError(GL_INVALID_OPERATION);
  return nullptr;
}

// Needs ctx.device, through which the surfaces are freed. FreeObject clears all handles of an
// object, so the loop skips the rest of its run and frees it once.
void CoreFreeMemObjects(GlContext& ctx) {
  for (const MemObjectHandle& handle : ctx.objects->memObjects.handles) {
    if (handle.description) FreeObject(ctx, *handle.description);
  }
  ctx.objects->memObjects = {};
}

void InstallMemObjectEntries(DispatchTable& table) {
  table.glAllocMem1DZRV = CoreAllocMem1DZRV;
  table.glAllocMem2DZRV = CoreAllocMem2DZRV;
  table.glAllocMem3DZRV = CoreAllocMem3DZRV;
  table.glDeleteMemZRV = CoreDeleteMemZRV;

  InstallHandleCheck<0>(table.glMemImage1DZRV);
  InstallHandleCheck<0>(table.glMemImage2DZRV);
  InstallHandleCheck<0>(table.glMemImage3DZRV);
  InstallHandleCheck<0>(table.glMemSubImage1DZRV);
  InstallHandleCheck<0>(table.glMemSubImage2DZRV);
  InstallHandleCheck<0>(table.glMemSubImage3DZRV);
  InstallHandleCheck<0>(table.glCopyMemImage1DZRV);
  InstallHandleCheck<0>(table.glCopyMemImage2DZRV);
  InstallHandleCheck<0>(table.glCopyMemSubImage1DZRV);
  InstallHandleCheck<0>(table.glCopyMemSubImage2DZRV);
  InstallHandleCheck<0>(table.glRotateFluxMemZRV);
  InstallHandleCheck<0>(table.glUpdateFluxMemZRV);
  // Positions count from 0, so these copies check their first and fourth arguments. A wrong
  // position holding another integer would still compile and check the wrong value.
  InstallHandleCheck<0, 3>(table.glMemCopy1DZRV);
  InstallHandleCheck<0, 4>(table.glMemCopy2DZRV);
  InstallHandleCheck<0, 5>(table.glMemCopy3DZRV);
}

}  // namespace zrv::gl
