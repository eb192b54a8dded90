// The swap commands: each plane's frame is finished and then shown.
#include <gldrv.h>

#include <utility>

#include "opengl/base/errors.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {
namespace {

// Submits the frame as glFinish does when it knows that a swap follows, through the current table as the system library
// calls it, so that an entry standing in for glFinish there sends what it holds back. Answers whether that has swapped
// already.
bool FinishFrame(GlContext& ctx) {
  ctx.frame->insideSwap = true;
  (ctx.dispatch != nullptr ? *ctx.dispatch : *ctx.immediate).glFinish();
  ctx.frame->insideSwap = false;
  return std::exchange(ctx.frame->EarlySwapFlag, false) && ctx.drawable->settings.earlySwap;
}

bool SwapMainPlane(Drawable& drawable) {
  GlContext* ctx = IcdCurrentContextOn(drawable);
  return (ctx && FinishFrame(*ctx)) || IcdSwapDrawable(drawable);
}

bool SwapOverlayPlane(Drawable& drawable) {
  if (GlContext* ctx = IcdCurrentContextOn(drawable)) ctx->procs->FlushContext(*ctx);
  drawable.swappingOverlay = true;
  const bool swapped = IcdSwapDrawable(drawable);
  drawable.swappingOverlay = false;
  return swapped;
}

}  // namespace

DLLEXPORT BOOL DrvSwapLayerBuffers(HDC dc, UINT planes) {
  const HardwareLock lock;
  if (!lock) return FALSE;
  Drawable* drawable = IcdFindDrawable(dc);
  if (!drawable) {
    IcdSetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (planes & ~(WGL_SWAP_MAIN_PLANE | (drawable->hasOverlay ? WGL_SWAP_OVERLAY1 : 0))) {
    IcdSetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if ((planes & WGL_SWAP_MAIN_PLANE) && !SwapMainPlane(*drawable)) return FALSE;
  return !(planes & WGL_SWAP_OVERLAY1) || SwapOverlayPlane(*drawable);
}

DLLEXPORT BOOL DrvSwapBuffers(HDC dc) { return DrvSwapLayerBuffers(dc, WGL_SWAP_MAIN_PLANE); }

}  // namespace zrv::gl
