/*
 * Quiets the chip around mode sets, power changes and the like, and wakes it afterwards. Each
 * starting event saves and each ending event restores, with one nesting count shared by all of
 * them, so only the outermost pair touches the hardware. Saving stops capture if asked, masks
 * interrupts and waits for the bus master; restoring undoes this in reverse.
 */
#include "kernel/miniport/mm/events.h"

#include <utility>

#include "kernel/miniport/mm/instance.h"

namespace zrv::mini::mm {
namespace {

using namespace capture_port;

void PauseCapture(MmInstance& mm) {
  // A port that was not running leaves no paused mode behind, so ResumeCapture will not start it.
  if (!mm.registers.AnySet(kControl, capture_control::kRunning)) return;
  mm.registers.Write(kControl, 0);
  mm.saved.pausedPortMode = capture_port_mode::Mode::Get(mm.registers.Read(kPortMode));
}

// Not if the display driver has shut the port in the meantime.
void ResumeCapture(MmInstance& mm) {
  const std::optional<uint32_t> mode = std::exchange(mm.saved.pausedPortMode, std::nullopt);
  if (!mode || mm.capture.port.setup.wants.Empty()) return;
  mm.registers.SetBits(kControl, capture_control::kRunning);
  mm.registers.Modify(kPortMode, capture_port_mode::Mode::kMask, *mode);
}

void Save(MmInstance& mm, bool pauseCapture) {
  // Only the outermost save acts, so its `pauseCapture` alone counts.
  if (mm.saved.nesting++ != 0) return;
  if (pauseCapture) PauseCapture(mm);
  if (!mm.Has(MM_FLAG_NO_INTERRUPTS)) MaskInterrupts(mm);
  if (!mm.Has(MM_FLAG_NO_BUS_MASTER)) WaitForBusMaster(mm);
}

void Restore(MmInstance& mm) {
  // A restore without a save is ignored, which keeps the count from wrapping below 0.
  if (mm.saved.nesting == 0 || --mm.saved.nesting != 0) return;
  if (!mm.Has(MM_FLAG_NO_INTERRUPTS)) {
    // A transfer may have been started since the save, and must not pass for finished before it is.
    const bool missedCompletions = HasRunningTransfers(mm) && WaitForBusMaster(mm);
    UnmaskInterrupts(mm);
    if (missedCompletions) CollectMissedCompletions(mm);
  }
  ResumeCapture(mm);
}

void PowerDown(MmInstance& mm) {
  Save(mm, false);
  // `|=` matters if power-down is announced twice: the second finds delivery already off and must
  // not erase the first answer.
  mm.saved.deliveryWasOn |= std::exchange(mm.interrupts.delivering, false);
}

void PowerUp(MmInstance& mm) {
  mm.interrupts.delivering |= std::exchange(mm.saved.deliveryWasOn, false);
  Restore(mm);
  if (!MmIsRestrictedChip(mm)) mm.registers.Write(vip_dma_control::kRegister, 0);
}

}  // namespace

void MmNotifyEvent(MmInstance* instance, MmEvent event) {
  using enum MmEvent;
  MmInstance& mm = *instance;
  switch (event) {
    case kViewStopping: return Save(mm, false);
    case kCapturePausing:
    case kModeSetStarting: return Save(mm, true);
    case kPoweringDown:
    case kHibernating: return PowerDown(mm);
    case kViewSettled:
    case kCaptureResuming:
    case kModeSetFinished: return Restore(mm);
    case kPoweredUp: return PowerUp(mm);
  }
}

}  // namespace zrv::mini::mm
