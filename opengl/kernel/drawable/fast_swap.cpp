#include "opengl/kernel/drawable/fast_swap.h"

#include <atomic>

#include "opengl/base/driver.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/lock_threads.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

constexpr char kMessageName[] = "QVL_FastSwapNotify";
constexpr UINT kBroadcastMilliseconds = 100;

constinit std::atomic<FastSwapState> state = kFastSwapOff;
constinit std::atomic<bool> refreshDue = false;
constinit std::atomic<UINT> registeredMessage = 0;

void Broadcast(FastSwapState news) {
  const HardwareLock lock;
  if (!lock) return;
  SendMessageTimeoutA(HWND_BROADCAST, KifGetFastSwapMessage(), news, KifCurrentThreadRecord()->ownerId, SMTO_NORMAL,
                      kBroadcastMilliseconds, nullptr);
  refreshDue = false;
  IcdRefreshAllDrawables();
}

}  // namespace

FastSwapState KifCallFastSwapService(SharedSurfaceOperation operation, HWND window, uint32_t client, uint32_t block) {
  const std::optional<FastSwapState> answer = KifSendSharedSurface(operation, window, client, block);
  if (answer) state = *answer;
  return answer.value_or(kFastSwapOff);
}

FastSwapState KifEnterFastSwap(HWND window) {
  const FastSwapState answer = KifCallFastSwapService(SharedSurfaceOperation::kCreate, window);
  if (answer == kFastSwapJustEntered) Broadcast(answer);
  return answer;
}

FastSwapState KifLeaveFastSwap(HWND window) {
  const FastSwapState answer = KifCallFastSwapService(SharedSurfaceOperation::kDestroy, window);
  if (answer == kFastSwapOn) Broadcast(answer);
  return answer;
}

FastSwapState KifQueryFastSwap() { return KifCallFastSwapService(SharedSurfaceOperation::kQuery); }

FastSwapState KifGetFastSwapState() { return HasSeveralMonitors() ? kFastSwapOff : state.load(); }

UINT KifGetFastSwapMessage() {
  if (registeredMessage == 0) registeredMessage = RegisterWindowMessageA(kMessageName);
  return registeredMessage;
}

// Any program can send the message, so the sender's owner id in it is not to be believed.
void KifHandleFastSwapMessage(UINT message, WPARAM wParam) {
  const bool isNews = message != 0 && message == KifGetFastSwapMessage() &&
                      (wParam == WPARAM{kFastSwapOn} || wParam == WPARAM{kFastSwapJustEntered});
  if (isNews) {
    KifSetFastSwapState(static_cast<FastSwapState>(wParam));
  } else {
    KifApplyPendingFastSwap();
  }
}

void KifSetFastSwapState(FastSwapState news) {
  if (state.exchange(news) != news) refreshDue = true;
  KifApplyPendingFastSwap();
}

// The sender may be holding the lock while it waits for this thread to answer.
void KifApplyPendingFastSwap() {
  if (!refreshDue || !KifTryAcquireHardwareLock()) return;
  if (refreshDue.exchange(false)) IcdRefreshAllDrawables();
  KifReleaseHardwareLock();
}

void KifOfferFastSwap(Drawable& drawable) {
  if (drawable.IsPbuffer() || HasCapability(kCapsNoFastSwap) || HasSeveralMonitors()) return;
  if (KifEnterFastSwap(drawable.window) != kFastSwapOn) return;
  if (drawable.format->doubleBuffered && !drawable.format->swapByCopy && !drawable.supersample.Interleaved()) {
    drawable.fastSwapCapable = drawable.flip.swapIntervalSet = true;
  }
}

void KifInitFastSwapBackBuffer(Drawable& drawable) {
  if (!drawable.fastSwapCapable || !drawable.flip.swapIntervalSet || drawable.renderTarget == nullptr) return;
  const DrawableBuffer& screen = *drawable.renderTarget;
  const DrawableBuffer& back = *drawable.backLeft;
  if (drawable.layer->BlitRectOneShot == nullptr || !screen.inVideoMemory || !back.inVideoMemory) return;

  SurfaceCopyRequest request{IcdDescribeBuffer(drawable, screen), IcdDescribeBuffer(drawable, back)};
  request.source.rect =
      request.destination.rect = {0, 0, std::min(screen.width, back.width), std::min(screen.height, back.height)};
  if (drawable.layer->BlitRectOneShot(drawable, request)) {
    KifCallFastSwapService(SharedSurfaceOperation::kSetRegion, nullptr, drawable.device->client, back.handle);
  }
}

}  // namespace zrv::gl
