// Bringing a drawable back after the display has changed under it.
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/kernel/drawable/saved_back.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/desktop_shape.h"
#include "opengl/services/display_epoch.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/device.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

template <typename Visitor>
void ForEachContext(Drawable& drawable, Visitor visit) {
  for (ContextHandleRecord* handle = drawable.contexts; handle; handle = handle->nextOnDrawable)
    visit(*handle->context);
}

// The contexts of other threads catch up when they next look at the drawable.
void TellContexts(Drawable& drawable) {
  IcdMarkContexts(drawable, kDrawableResized);
  GlContext* ctx = CurrentContextOrNull();
  if (!ctx || ctx->drawable != &drawable || !ctx->everCurrent) return;
  IcdApplyResize(*ctx);
  CoreMarkDirty(*ctx, DirtyBitB::kTextureResidency, DirtyBitA::kTexture);
}

void RebuildBuffers(Drawable& drawable) {
  KifFreeDrawableBuffers(drawable);
  if (drawable.hasOverlay) {
    OverlaySet().desktopChanged = true;
    KifFollowDesktopWithOverlay(drawable);
  }
  if (drawable.desktop->monitors > 1) drawable.frontEmulation = true;
  KifInstallDrawableProcs(drawable);
  IcdCheckSingleMonitor(drawable);
  IcdUpdateDrawableGeometry(drawable);
  drawable.resized = true;
  IcdResizeDrawable(drawable);
}

}  // namespace

DesktopShape IcdQueryDesktopShape() {
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
  return {.width = KifGetSystemMetrics(SM_CXVIRTUALSCREEN),
          .height = KifGetSystemMetrics(SM_CYVIRTUALSCREEN),
          .bitsPerPixel = static_cast<int32_t>(mode.dmBitsPerPel),
          .monitors = KifGetSystemMetrics(SM_CMONITORS)};
}

bool IcdRevalidateDrawableBuffers(Drawable& drawable) {
  bool lost = false;
  ForEachBuffer(drawable, [&](DrawableBuffer& buffer) {
    if (buffer.HasMemory() && buffer.CheckLost(buffer, drawable)) lost = true;
  });
  return lost;
}

void IcdRecoverDrawable(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return;
  // The kernel refuses a submission for a window that has merely moved, too; textures survive that.
  if (IcdRevalidateDrawableBuffers(drawable)) {
    IcdDistrustVideoCopies();
    ForEachContext(drawable, [](GlContext& ctx) { ctx.procs->RecoverVideoMemory(ctx); });
    KifRefreshBufferSurfaces(drawable);
  }
  IcdHandleWindowChange(drawable);
  TellContexts(drawable);
}

bool IcdHandleDisplayChange(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.resizeInProgress) return false;
  const DesktopShape desktop = IcdQueryDesktopShape();
  if (std::exchange(*drawable.desktop, desktop) == desktop) return false;

  IcdDistrustVideoCopies();
  KifRecreateDisplayDcs(*drawable.device);
  ForEachContext(drawable, [](GlContext& ctx) {
    KifRecreateDisplayDcs(*ctx.device);
    ctx.procs->RecoverVideoMemory(ctx);
  });
  std::ignore = KifQueryAdapterInfo(drawable.dc, *drawable.adapter);
  KifQueryFastSwap();
  KifUnflipPrimary(drawable);
  if (drawable.IsPbuffer()) {
    KifRefreshBufferSurfaces(drawable);
  } else {
    // The rebuild frees the back buffer: what was drawn into it is kept aside and put into the new one. A drawable that
    // came back without a back buffer has nowhere to put it. The copy is the drawable's first submission since the
    // change, which the kernel answers with the change: with the descriptors brought up to date first, the repair that
    // follows finds nothing replaced and the copy goes again, rather than being retired unexecuted. A copy back that
    // the kernel drops or refuses all the same leaves the picture saved, for the next point that puts it back.
    KifRefreshBufferSurfaces(drawable);
    IcdSaveDrawableMemory(drawable);
    RebuildBuffers(drawable);
    if (drawable.backLeft->HasMemory()) {
      IcdRestoreDrawableMemory(drawable);
    } else {
      IcdDiscardDrawableMemory(true, drawable);
    }
  }
  TellContexts(drawable);
  return true;
}

void IcdEvictContextsVideoMemory(Drawable& drawable) {
  ForEachContext(drawable, [](GlContext& ctx) { KifEvictContextVideoMemory(ctx); });
}

bool IcdSaveDrawableMemory(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return false;
  if (drawable.memoryState == DrawableMemoryState::kSaved) return true;
  // A block without the saved state is that of a save whose copy is under way, and whose submission met a display
  // change: the block holds nothing yet, and is the other save's to keep or free.
  if (drawable.savedBack.handle != 0) return false;
  if (KifSaveBufferToSurface(drawable, drawable.savedBack) != KIF_STATUS_OK) return false;
  drawable.memoryState = DrawableMemoryState::kSaved;
  return true;
}

void IcdRestoreDrawableMemory(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.memoryState != DrawableMemoryState::kSaved) return;
  // While the drawable is rebuilt its back buffer has no block: the copy waits for the new one.
  if (!drawable.backLeft->HasMemory()) return;
  if (KifRestoreBufferFromSurface(drawable, drawable.savedBack)) drawable.memoryState = DrawableMemoryState::kNormal;
}

bool IcdDiscardDrawableMemory(bool result, Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.memoryState != DrawableMemoryState::kSaved) return result;
  KifDiscardSavedBuffer(drawable, drawable.savedBack);
  drawable.memoryState = DrawableMemoryState::kNormal;
  return result;
}

void IcdWaitForDrawable(Drawable& drawable) {
  ForEachContext(drawable, IcdWaitForIdle);
  const Timestamp lastSwap = std::ranges::max(drawable.swapsInFlight);
  if (lastSwap != 0) KifWaitUntilPassed(*drawable.device, lastSwap);
}

bool IcdReadRegisterByEscape(Drawable& drawable, uint32_t index, uint32_t& value) {
  const std::optional<uint32_t> read = KifReadRegisters(drawable.dc, /*primary=*/true, index);
  value = read.value_or(0);
  return read.has_value();
}

}  // namespace zrv::gl
