/*
 * Swaps a drawable by exchanging the descriptors of the shown and the next surface and queuing
 * packets that carry the new display start. KifEvaluatePageFlipping turns the mode on or off and
 * decides whether flips are possible, KifFlipBuffers does one flip per swap, and KifUnflipPrimary
 * puts the original surface back and ends the mode. The state in drawable.flip links them: flipped
 * tells which surface is on the screen, and swapIntervalSet marks an interval that no flip has
 * carried yet. A flip that is not queued takes its exchange back. The entry points take the
 * hardware lock again when they call one another.
 */
#include "opengl/kernel/drawable/page_flip.h"

#include <algorithm>
#include <utility>

#include "common/flags.h"
#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/base/surface_format.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

// The display controllers' offset-control registers, and their bit that takes a new start without waiting for retrace.
constexpr std::array<uint32_t, 2> kOffsetControlRegisters{138, 202};
constexpr uint32_t kFlipImmediately = 0x10000;

constexpr uint32_t kFlipBufferBytes = 112;
constexpr uint32_t kUnflipBufferBytes = 4096;

// The buffer that is shown next.
DrawableBuffer& Partner(Drawable& drawable) {
  return drawable.supersample.Active() ? drawable.resolve : *drawable.backLeft;
}

// The descriptors' contents trade places, not the pointers, so renderTarget always describes the
// surface on the screen. Two calls cancel out: after one flip flipped is true, after the second
// the original surface is back and flipped is false.
void ExchangeBuffers(Drawable& drawable) {
  std::swap(*drawable.renderTarget, Partner(drawable));
  drawable.flip.flipped = !drawable.flip.flipped;
}

// The display start is an offset from the adapter's displayBase, not a GPU address. It has to be
// worked out after the exchange.
void ShowRenderTargetNext(Drawable& drawable) {
  drawable.flip.displayStart = drawable.renderTarget->gpuAddress - drawable.adapter->displayBase;
}

// Both words are changed, though ReadOffsetControl fills the second one only when the adapter has
// a second controller. The wait needs an interval of 1 and also a setting or a capability that
// permits it.
void ApplyRetraceRule(Drawable& drawable) {
  const bool waits =
      (drawable.settings.waitForRetrace || HasCapability(kCapsWaitForRetrace)) && Driver().swapInterval == 1;
  for (uint32_t& word : drawable.flip.offsetControl) SetBits(word, kFlipImmediately, !waits);
  drawable.flip.retraceWordsChanged = true;
}

uint32_t ScanOutTilingBits(uint32_t tiling) {
  return (tiling & kMacroTiled ? EngineStateRecord::kMacroTiled : 0) |
         (tiling & kMicroTiled ? EngineStateRecord::kMicroTiled : 0);
}

// Both surfaces take turns on the screen with one mode set, so the candidate has to match the
// render target in pitch and format, and its tiling has to be one that the display can scan out.
bool CanBeShown(Drawable& drawable, const DrawableBuffer& buffer) {
  const FlipSupport support = KifQueryFlipSupport(drawable.dc);
  const bool tilingShown =
      (support.macroTiles || !(buffer.tiling & kMacroTiled)) && (support.microTiles || !(buffer.tiling & kMicroTiled));
  return tilingShown && buffer.inVideoMemory && buffer.pitchBytes == drawable.renderTarget->pitchBytes &&
         buffer.format == drawable.renderTarget->format;
}

void EnterDriverFlipState(Drawable& drawable) {
  PageFlipState& flip = drawable.flip;
  DrawableBuffer& screen = *drawable.renderTarget;
  const uint32_t backTiling = Partner(drawable).tiling;
  // With flipping possible either surface may be scanned out, so the back buffer's tiling is
  // announced for both. Otherwise only the screen's own tiling counts.
  const uint32_t shownTiling = flip.flippable ? backTiling : screen.tiling;

  flip.driverEntered =
      KifEnableFlipMode(drawable.dc, EngineStateRecord::kPageFlipping | ScanOutTilingBits(shownTiling));
  // If the driver refuses, the screen keeps its tiling, and a flip between surfaces of different
  // tiling would show a garbled picture. With equal tilings flipping can go on without the
  // driver's state.
  if (!flip.driverEntered && backTiling != screen.tiling) flip.flippable = false;
  if (flip.flippable) screen.tiling = backTiling;
}

// Undoes EnterDriverFlipState from savedTiling. renderTarget must already describe the original
// surface again, because the saved value travels with the descriptor.
void LeaveDriverFlipState(Drawable& drawable) {
  DrawableBuffer& screen = *drawable.renderTarget;
  KifEnableFlipMode(drawable.dc, ScanOutTilingBits(screen.savedTiling));
  drawable.flip.driverEntered = false;
  screen.tiling = screen.savedTiling;
  KifRefreshWindowBuffer(screen, drawable);
}

// ApplyRetraceRule changes a single bit, so the other bits of each word have to come from the
// hardware first. A failed read makes the drawable unflippable.
bool ReadOffsetControl(Drawable& drawable) {
  const size_t controllers = drawable.adapter->hasSecondController ? 2 : 1;
  for (size_t i = 0; i < controllers; ++i) {
    const auto value = KifReadRegisters(drawable.dc, true, kOffsetControlRegisters[i]);
    if (!value) return false;
    drawable.flip.offsetControl[i] = *value;
  }
  return true;
}

// KifInitFastSwapBackBuffer runs with swapIntervalSet raised whatever its state. The old value is
// put back afterwards, so a pending interval is neither lost nor invented.
void RenewFastSwapBackBuffer(Drawable& drawable) {
  const bool wasSet = std::exchange(drawable.flip.swapIntervalSet, true);
  KifInitFastSwapBackBuffer(drawable);
  drawable.flip.swapIntervalSet = wasSet;
}

// The record is ready to submit when this answers KIF_STATUS_OK.
QbxStatus WriteFlip(Drawable& drawable, uint32_t bufferBytes, SubmissionRecord& record) {
  SubmissionRecord buffer{.bytes = bufferBytes};
  if (const QbxStatus status = KifAcquireCommandBufferWaiting(*drawable.device, buffer)) return status;
  record = SubmissionOf(buffer, drawable.layer->WriteFlipPackets(drawable, buffer.cpuAddress.Get()));
  return KIF_STATUS_OK;
}

// With the length cleared, the record is submitted without any of the flip's packets.
QbxStatus Retire(Drawable& drawable, SubmissionRecord& record) {
  record.bytes = 0;
  return KifSubmitCommandBuffer(*drawable.device, record);
}

// The display changed under the flip.
void GiveUpFlipping(Drawable& drawable) {
  PageFlipState& flip = drawable.flip;
  KifLeaveFastSwap(drawable.window);
  // With fullScreen cleared, the next KifEvaluatePageFlipping takes the way out of the mode unless
  // the flag has been set again.
  flip.flippable = flip.fullScreen = false;

  // The buffers go back to their own places first, so that each is reallocated as what it is.
  KifUnflipPrimary(drawable);
  const std::optional<uint32_t> controllers = KifQueryViewControllers(drawable.dc);
  // A failed query also counts as a change, since an empty optional differs from any number. The
  // stored value is then kept.
  const bool controllersChanged = controllers != flip.viewControllers;
  flip.viewControllers = controllers.value_or(flip.viewControllers);
  if (IcdRevalidateDrawableBuffers(drawable) || controllersChanged) IcdRecoverDrawable(drawable);
  if (KifCheckDeviceAlive(drawable)) IcdHandleWindowChange(drawable);
}

// Answers 0 unless the flip has been queued; the descriptors are exchanged exactly when it has.
Timestamp SubmitFlip(Drawable& drawable) {
  SubmissionRecord record;
  // The exchange comes before the packets are written, because WriteFlip is handed the drawable
  // with its new display start.
  ExchangeBuffers(drawable);
  ShowRenderTargetNext(drawable);
  QbxStatus status = WriteFlip(drawable, kFlipBufferBytes, record);
  const bool acquired = status == KIF_STATUS_OK;
  if (acquired) {
    if (drawable.device->HasCap(QbxCapsRecord::kClipsToWindow)) record.flags = SubmissionRecord::kClipToWindow;
    status = KifSubmitCommandBuffer(*drawable.device, record);
  }
  // A submission that succeeds with no bytes left in the record has not queued the flip, and goes
  // the way of a failure.
  if (status == KIF_STATUS_OK && record.bytes != 0) return record.timestamp;

  // This happens before any recovery, because GiveUpFlipping reaches KifUnflipPrimary, which
  // relies on flipped to tell what is on the screen.
  ExchangeBuffers(drawable);
  if (!acquired) return 0;
  if (status == KIF_STATUS_FAILED || status == ZRV_STATUS_DEVICE_LOST) {
    IcdHandleDisplayChange(drawable);
    // The new status falls through to the next test, so a retirement that reports a lost surface
    // still ends flipping in the same call.
    status = Retire(drawable, record);
  }
  if (status == KIF_STATUS_SURFACE_LOST) {
    GiveUpFlipping(drawable);
    record.flags = SubmissionRecord::kResubmission | SubmissionRecord::kClipToWindow;
    Retire(drawable, record);
  }
  return 0;
}

// Shows the surface that was on the screen before flipping began.
void FlipBack(Drawable& drawable) {
  drawable.flip.swapIntervalSet = false;
  ExchangeBuffers(drawable);
  if (IcdRevalidateDrawableBuffers(drawable)) IcdRecoverDrawable(drawable);
  // The pending interval was dropped above, so the rule is applied here and goes out with this
  // last flip.
  ApplyRetraceRule(drawable);
  ShowRenderTargetNext(drawable);

  SubmissionRecord record;
  if (WriteFlip(drawable, kUnflipBufferBytes, record) == KIF_STATUS_OK)
    KifSubmitWithRecovery(*drawable.device, drawable, record);
}

}  // namespace

void KifEvaluatePageFlipping(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.renderTarget == nullptr) return;
  PageFlipState& flip = drawable.flip;
  // The flag is only confirmed here, never raised: a failed controller query turns it off.
  if (flip.fullScreen) {
    const std::optional<uint32_t> controllers = KifQueryViewControllers(drawable.dc);
    flip.fullScreen = controllers.has_value();
    flip.viewControllers = controllers.value_or(flip.viewControllers);
  }
  if (!flip.fullScreen) {
    KifUnflipPrimary(drawable);
    flip.flippable = false;
    return;
  }
  if (flip.pageFlipMode) return;

  // The mode is on even when flippable turns out false below. Raising swapIntervalSet makes the
  // first flip apply the retrace rule to the words just read.
  flip.pageFlipMode = flip.swapIntervalSet = true;
  flip.exempt = false;
  flip.flippable = drawable.hardwareReady && drawable.settings.allowPageFlip && !drawable.format->swapByCopy &&
                   drawable.layer->WriteFlipPackets != nullptr && CanBeShown(drawable, Partner(drawable));
  if (drawable.width == drawable.screenWidth && drawable.height == drawable.screenHeight)
    EnterDriverFlipState(drawable);
  if (flip.flippable) flip.flippable = ReadOffsetControl(drawable);
}

void KifFlipBuffers(Drawable& drawable, Timestamp* submitted) {
  if (submitted != nullptr) *submitted = 0;
  const HardwareLock lock;
  if (!lock) return;
  PageFlipState& flip = drawable.flip;
  const bool fastSwap = drawable.fastSwapCapable && KifGetFastSwapState() == kFastSwapOn;

  flip.retraceWordsChanged = false;
  // The request is consumed before the flip, and put back further down if the flip was not queued.
  const bool intervalChanged = std::exchange(flip.swapIntervalSet, false);
  if (intervalChanged) ApplyRetraceRule(drawable);

  const Timestamp timestamp = SubmitFlip(drawable);
  if (timestamp == 0) {
    // The controllers have not seen the new interval.
    flip.swapIntervalSet |= intervalChanged;
    return;
  }
  if (fastSwap && intervalChanged) RenewFastSwapBackBuffer(drawable);
  KifInvalidateRenderTargets(drawable);
  if (submitted != nullptr) *submitted = timestamp;
}

bool KifUnflipPrimary(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock || drawable.IsPbuffer()) return false;
  // This comes before the mode is tested, so the fast-swap back buffer is renewed even when there
  // is nothing to unflip.
  if (drawable.fastSwapCapable && KifGetFastSwapState() == kFastSwapOn) RenewFastSwapBackBuffer(drawable);

  PageFlipState& flip = drawable.flip;
  if (!flip.pageFlipMode) return false;
  // FlipBack must precede LeaveDriverFlipState, which restores the tiling of whichever descriptor
  // renderTarget holds.
  if (flip.flipped) FlipBack(drawable);
  flip.pageFlipMode = flip.flippable = false;
  if (flip.driverEntered) LeaveDriverFlipState(drawable);
  KifInvalidateRenderTargets(drawable);
  return true;
}

bool KifSetSwapInterval(int interval) {
  const GlContext* ctx = CurrentContextOrNull();
  if (ctx == nullptr || ctx->drawable == nullptr) return false;
  const HardwareLock lock;
  if (!lock) return false;
  // An interval of 5 becomes 1 and -3 becomes 0. Page flips read the driver's copy, copy swaps the
  // drawable's. The flag leaves the register words to the next flip.
  Driver().swapInterval = ctx->drawable->swapInterval = std::clamp(interval, 0, 1);
  ctx->drawable->flip.swapIntervalSet = true;
  return true;
}

// Answers the copy that governs the current way of swapping. Without a context the answer is 1;
// without a drawable or the lock it is 0.
int KifGetSwapInterval() {
  const GlContext* ctx = CurrentContextOrNull();
  if (ctx == nullptr) return 1;
  const HardwareLock lock;
  if (!lock || ctx->drawable == nullptr) return 0;
  return ctx->drawable->flip.pageFlipMode ? Driver().swapInterval : ctx->drawable->swapInterval;
}

}  // namespace zrv::gl
