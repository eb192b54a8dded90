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
    const uint32_t frame = registers.Read(first_crtc::kFrameCount);
    if (frame != registers.Read(first_crtc::kFrameCount) ||
        registers.AnySet(first_crtc::kStatus, crtc_status::kVerticalBlank))
      return false;
    parameters.currentFrame = frame;
    return frame != parameters.lastFrame;
  });
  if (arrived) parameters.lastFrame = parameters.currentFrame;
  return arrived;
}

void SelectField(RegisterAperture registers, const TimedUpdateRequest& parameters) {
  const uint32_t control = registers.Read(overlay_flip::kRegister);
  registers.Write(
      overlay_flip::kRegister,
      overlay_flip::OddField::With(control, parameters.flags.Has(TimedUpdateFlag::kMoveDown)) ^ overlay_flip::kToggle);
}

// Points the idle buffer at the shown one's picture, shifted, and flips to it.
void ShiftPicture(RegisterAperture registers, const TimedUpdateRequest& parameters) {
  uint32_t control = registers.Read(overlay_flip::kRegister);
  if (parameters.flags.Any({TimedUpdateFlag::kMoveDown, TimedUpdateFlag::kMoveUp})) {
    const bool secondShown = overlay_flip::Buffer::Get(control) != 0;
    const OverlayBuffer& shown = kOverlayBuffers[secondShown];
    const OverlayBuffer& idle = kOverlayBuffers[!secondShown];
    const uint32_t shift = parameters.flags.Has(TimedUpdateFlag::kMoveDown) ? -parameters.offset : parameters.offset;
    for (size_t plane = 0; plane < shown.planeBases.size(); ++plane) {
      const uint32_t base = registers.Read(shown.planeBases[plane]) & ~shown.pitchSelect;
      registers.Write(idle.planeBases[plane], (base + shift) | idle.pitchSelect);
    }
    registers.Write(idle.pitch, registers.Read(shown.pitch));
    overlay_flip::Buffer::Set(control, idle.bufferSelect);
  }
  registers.Write(overlay_flip::kRegister, control ^ overlay_flip::kToggle);
}

uint32_t RunUpdate(RegisterAperture registers, TimedUpdateRequest& parameters) {
  const bool showsFields = registers.AnySet(overlay_scale::kRegister, overlay_scale::kShowsFields);
  if (!showsFields && parameters.flags.Has(TimedUpdateFlag::kSkip)) return timer_status::kSkipped;
  if (!WaitForNewFrame(registers, parameters) ||
      registers.AnySet(overlay_update::kRegister, overlay_update::kLockRequest)) {
    return timer_status::kFailed;
  }

  // The lock keeps the controller from taking over a half-written set of registers.
  registers.SetBits(overlay_update::kRegister, overlay_update::kLockRequest);
  ScopeGuard unlock([&] {
    registers.ClearBits(overlay_update::kRegister, overlay_update::kLockRequest);
    registers.SetBits(first_crtc::kStatus, crtc_status::kVerticalBlankSeen);
  });
  if (!PollUntil([&] { return registers.AnySet(overlay_update::kRegister, overlay_update::kLockGranted); },
                 kBriefWait)) {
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
