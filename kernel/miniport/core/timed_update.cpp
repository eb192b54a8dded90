#include "kernel/miniport/core/timed_update.h"

#include "common/scope_guard.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {
namespace {

using namespace core_reg;

bool WaitForNewFrame(RegisterAperture registers, TimedUpdateRequest& parameters) {
  const bool arrived = PollUntil([&] {
    // The counter is not latched, so a value counts only when it reads the same twice, outside the blank.
    const uint32_t frame = registers.Read(kFrameCounter);
    if (frame != registers.Read(kFrameCounter) || registers.AnySet(kVerticalBlankStatus, kInVerticalBlank))
      return false;
    parameters.currentFrame = frame;
    return frame != parameters.lastFrame;
  });
  if (arrived) parameters.lastFrame = parameters.currentFrame;
  return arrived;
}

void SelectField(RegisterAperture registers, const TimedUpdateRequest& parameters) {
  const uint32_t control = registers.Read(kOverlayFlipControl);
  registers.Write(
      kOverlayFlipControl,
      OverlayOddField::With(control, parameters.flags.Has(TimedUpdateFlag::kMoveDown)) ^ kOverlayFlipToggle);
}

// Points the idle buffer at the shown one's picture, shifted, and flips to it.
void ShiftPicture(RegisterAperture registers, const TimedUpdateRequest& parameters) {
  uint32_t control = registers.Read(kOverlayFlipControl);
  if (parameters.flags.Any({TimedUpdateFlag::kMoveDown, TimedUpdateFlag::kMoveUp})) {
    const bool secondShown = OverlayBufferField::Get(control) != 0;
    const OverlayBuffer& shown = kOverlayBuffers[secondShown];
    const OverlayBuffer& idle = kOverlayBuffers[!secondShown];
    const uint32_t shift = parameters.flags.Has(TimedUpdateFlag::kMoveDown) ? -parameters.offset : parameters.offset;
    for (size_t plane = 0; plane < shown.planeBases.size(); ++plane) {
      const uint32_t base = registers.Read(shown.planeBases[plane]) & ~shown.pitchSelect;
      registers.Write(idle.planeBases[plane], (base + shift) | idle.pitchSelect);
    }
    registers.Write(idle.pitch, registers.Read(shown.pitch));
    OverlayBufferField::Set(control, idle.bufferSelect);
  }
  registers.Write(kOverlayFlipControl, control ^ kOverlayFlipToggle);
}

uint32_t RunUpdate(RegisterAperture registers, TimedUpdateRequest& parameters) {
  const bool showsFields = registers.AnySet(kOverlayScaleControl, kOverlayShowsFields);
  if (!showsFields && parameters.flags.Has(TimedUpdateFlag::kSkip)) return timer_status::kSkipped;
  if (!WaitForNewFrame(registers, parameters) || registers.AnySet(kOverlayUpdateControl, kOverlayLockRequest)) {
    return timer_status::kFailed;
  }

  // The lock keeps the controller from taking over a half-written set of registers.
  registers.SetBits(kOverlayUpdateControl, kOverlayLockRequest);
  ScopeGuard unlock([&] {
    registers.ClearBits(kOverlayUpdateControl, kOverlayLockRequest);
    registers.SetBits(kVerticalBlankStatus, kVerticalBlankSeenClear);
  });
  if (!PollUntil([&] { return registers.AnySet(kOverlayUpdateControl, kOverlayLockGranted); }, kBriefWait)) {
    return timer_status::kFailed;
  }
  showsFields ? SelectField(registers, parameters) : ShiftPicture(registers, parameters);
  return timer_status::kDone;
}

void MpTimedUpdateDpc(PKDPC, void* extension, void*, void*) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  ext.TimedUpdate.status = RunUpdate(ext.Registers[0], ext.TimedUpdate.parameters);
}

}  // namespace

bool MpStartTimedUpdate(MiniportDeviceExtension& ext, const TimedUpdateRequest& request) {
  constexpr int64_t kRelativeTicksPerMillisecond = -10'000;
  TimedUpdateState& update = ext.TimedUpdate;
  if (update.status & timer_status::kArmed) return false;
  update.parameters = request;
  update.status = timer_status::kArmed;
  KeInitializeTimer(&update.timer);
  KeInitializeDpc(&update.dpc, MpTimedUpdateDpc, &ext);
  KeSetTimer(&update.timer, {.QuadPart = request.delayMilliseconds * kRelativeTicksPerMillisecond}, &update.dpc);
  return true;
}

void MpCancelTimedUpdate(MiniportDeviceExtension& ext) {
  TimedUpdateState& update = ext.TimedUpdate;
  if (!(update.status & timer_status::kArmed)) return;
  if (!KeCancelTimer(&update.timer)) KeRemoveQueueDpc(&update.dpc);
  update.status &= ~timer_status::kArmed;
}

uint32_t MpGetTimedUpdateStatus(const MiniportDeviceExtension& ext) {
  return (ext.TimedUpdate.parameters.lastFrame & timer_status::kFrameMask) | ext.TimedUpdate.status;
}

}  // namespace zrv::mini
