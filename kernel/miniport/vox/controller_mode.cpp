/*
 * Moves a controller to a new mode and set of displays, and back again when that fails.
 * VoxSetControllerMode takes a ControllerSnapshot, then runs a ModeChange, which routes displays,
 * gathers timings, programs the controller, updates the records and at last switches and lights
 * the displays. A failed run may stop after displays have been moved, so the snapshot's Restore
 * runs a second ModeChange with the old mode. Which controller lights a display is held in
 * display.controller, while controller.displays is a separate set that can differ from it.
 * Bandwidth charged at commit is given back by VoxReleaseController.
 */
#include "kernel/miniport/vox/controller_mode.h"

#include <bit>

#include "kernel/miniport/vox/bandwidth.h"
#include "kernel/miniport/vox/ddc.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/edid_modes.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/overlay_adjust.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/set_mode.h"
#include "kernel/miniport/vox/timing_lookup.h"

namespace zrv::mini {
namespace {

// DisplayEventRecord::flags
constexpr uint32_t kEventDisplaysChange = 0x2;
// Both bits can be set: a new mode together with a new set of displays gives 0x6.
constexpr uint32_t kEventModeChanges = 0x4;

// The displays that the controller is lighting, which need not be those that it has been assigned.
uint32_t DrivenDisplays(const VoxInstance& vox, const VoxControllerRecord& controller) {
  uint32_t driven = 0;
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.controller == controller.index) driven |= display.Bit();
  }
  return driven;
}

// One controller's change to a new mode and set of displays.
class ModeChange {
 public:
  // The mode is held by copy, so the flag change below stays out of the caller's record. Without
  // an owning view the caller's own kKeepDisplayOffset stands.
  ModeChange(VoxInstance& vox, VoxControllerRecord& controller, const VoxModeRecord& mode, uint32_t displays)
      : vox_(vox),
        controller_(controller),
        owner_(VoxFindControllerView(vox, controller)),
        mode_(mode),
        displays_(displays) {
    if (owner_) {
      const bool keepOffset = owner_->flags.Has(ViewFlag::kExclusive) || vox.state.Has(VoxState::kKeepDisplayOffset);
      SetBits(mode_.flags, mode_flag::kKeepDisplayOffset, keepOffset);
    }
  }

  // The steps depend on each other: routing blanks the displays before the controller changes, and
  // the feature word must be complete before the power state and the controller get it. With no
  // displays the run ends after routing and release, and controller_.mode keeps its old value.
  bool Run(uint32_t displayOffset, uint32_t pitch) {
    CallHook(controller_.object->ControllerHook40);
    RouteDisplays();
    CollectTimings();
    if (displays_ == 0) {
      VoxReleaseController(controller_);
      controller_.displays = 0;
      return true;
    }
    ChoosePowerState();
    // A refusal here leaves the controller's mode, pitch and displays as they were, but
    // RouteDisplays has already taken and blanked the displays, so the caller still has something
    // to undo.
    if (!ProgramController(displayOffset, pitch)) return false;
    // Must precede SwitchDisplays, which hands controller_.mode to the displays and compares it
    // with previousMode.
    CommitMode(displayOffset, pitch);
    if (!SwitchDisplays()) return false;
    // A separate pass, so that no display is unblanked until the last of them has accepted the
    // mode.
    for (VoxDisplayRecord& display : vox_.Displays(displays_)) LightDisplay(display);
    CallHook(controller_.object->ControllerHook41);
    VoxApplyOverlayAdjustments(vox_, controller_);
    return true;
  }

 private:
  // A controller that is lit only to sense a display belongs to no view.
  const VoxViewRecord& View() const { return owner_ ? *owner_ : vox_.views[0]; }

  void CallHook(ObjectNotifyProc hook) {
    if (controller_.HasCapA(controller_cap_a::kModeChangeHooks)) hook(controller_.data);
  }

  // Walks all displays and not just the new set, to find those that this controller still lights
  // but should give up. If it lights 0x3 and the new set is 0x2, the display with bit 0x1 is
  // detached and the other is taken.
  void RouteDisplays() {
    bool leavesNativeSize = false;
    for (VoxDisplayRecord& display : vox_.Displays()) {
      if (displays_ & display.Bit()) {
        // Has to be asked before TakeDisplay, which overwrites the display.controller that the
        // answer depends on.
        leavesNativeSize |= WarnsOfLeavingNativeSize(display);
        TakeDisplay(display);
      } else if (display.controller == controller_.index) {
        VoxDetachDisplay(vox_, display);
      }
    }
    if (leavesNativeSize) VoxQueueMessage(vox_, View().index, VoxMessage::kBelowNativeSize);
  }

  // Warns on the step away from the native size, not on further steps. A 1600x1200 panel going to
  // 1024x768 warns; going on from there to 800x600 does not, since the controller's mode no longer
  // matches MaxMode. A display that comes from another controller gives no warning.
  bool WarnsOfLeavingNativeSize(const VoxDisplayRecord& display) const {
    const bool warns = (display.IsA(VOX_DISPLAY_LCD) && vox_.rules[VOXRULE_LCDSHOWRESOLUTIONCHANGEMESSAGE]) ||
                       (display.IsA(kFlatPanelDisplays) && vox_.rules[VOXRULE_DFPSHOWRESOLUTIONCHANGEMESSAGE]);
    const bool wasNativeOrDark = display.controller == kNoController || (display.controller == controller_.index &&
                                                                         SameSize(controller_.mode, display.MaxMode));
    return warns && wasNativeOrDark && !FitsWithin(display.MaxMode, mode_);
  }

  // The display stays blank until its picture is stable again.
  void TakeDisplay(VoxDisplayRecord& display) {
    // Paired with DisplayFinishModeChange in LightDisplay, under the same capability.
    if (display.HasCap(VOX_DISPLAY_CAP_MODE_CHANGE)) display.object->DisplayPrepareModeChange(display.data);
    // This test and the next need the old display.controller, so both come before it is
    // reassigned.
    if (display.controller != controller_.index) display.flags.Set(DisplayFlag::kReadModeAdjustments);
    if (display.controller != controller_.index && display.controller != kNoController) {
      VoxControllerRecord& other = vox_.controllers[display.controller];
      // Blanked under the index of the controller that still lights it. If that one loses its last
      // display, it is released so that its bandwidth returns to the pool.
      VoxBlankDisplay(vox_, display, other.index, true);
      other.displays &= ~display.Bit();
      if (other.displays == 0) VoxReleaseController(other);
    }
    display.controller = controller_.index;
    VoxBlankDisplay(vox_, display, controller_.index, true);
  }

  // Fills the feature word and the timing list that ProgramController sends. Timings are packed
  // without gaps: with three displays of which the second has none, the first two entries are used
  // and the rest stay zero.
  void CollectTimings() {
    controller_.featureWord = VoxTypesOfDisplays(vox_, displays_, controller_.flags.Has(ControllerFlag::kExpansion));
    controller_.timings = {};
    auto next = controller_.timings.begin();
    for (VoxDisplayRecord& display : vox_.Displays(displays_)) {
      // Drops a reduced refresh rate left from the earlier mode; LightDisplay lowers it again if
      // the new mode calls for that.
      display.flags.Clear(DisplayFlag::kReducedRefresh);
      display.CurrentRefreshRate = display.NormalRefreshRate;
      controller_.featureWord |= VoxGetEdidModeFlags(vox_, mode_, display);
      if (const std::optional<ControllerTiming> timing = VoxGetDisplayTiming(vox_, display, mode_)) {
        *next++ = VoxMakeTimingRecord(display.Type(), *timing);
      }
    }
  }

  void ChoosePowerState() {
    // While detecting, a mode set just lights an output for sensing and is soon undone, so it must
    // not move the power state.
    if (!vox_.ebbtide.present || vox_.state.Has(VoxState::kDetecting)) return;
    VoxReadPowerLevels(vox_);
    bool needsModeSet = false;
    // The display count comes from the bits of the set: 0x5 has two, so severalDisplays is true,
    // while 0x4 has one.
    VoxChooseModePowerState(vox_,
                            {.featureWord = controller_.featureWord,
                             .mode = mode_,
                             .secondController = controller_.index != 0,
                             .severalDisplays = std::popcount(displays_) > 1},
                            needsModeSet);
  }

  bool ProgramController(uint32_t offset, uint32_t pitch) {
    const ControllerObjectInterface& object = *controller_.object;
    // The entry point may be null even where the capability is set, hence both tests. The basic
    // call that follows carries no timing list, just the feature word.
    if (controller_.HasCapA(controller_cap_a::kSetModeExtended) && object.ControllerSetMode) {
      return object.ControllerSetMode(controller_.data, &mode_, controller_.index, offset, pitch,
                                      controller_.featureWord, &controller_.timings);
    }
    return object.ControllerSetModeBasic(controller_.data, &mode_, controller_.index, offset, pitch,
                                         controller_.featureWord);
  }

  // Runs once the controller has accepted the mode. A pending power level message waits for this
  // point, so a refused mode leaves it pending for a later commit.
  void CommitMode(uint32_t displayOffset, uint32_t pitch) {
    if (vox_.state.Has(VoxState::kPowerLevelChanged)) {
      vox_.state.Clear(VoxState::kPowerLevelChanged);
      VoxQueueMessage(vox_, View().index, VoxMessage::kPowerLevelChanged);
    }
    if (!(mode_.flags & mode_flag::kKeepDisplayOffset)) PositionScanOut();
    VoxLoadControllerGamma(controller_, View().ActiveGamma());

    // Saved before the overwrite, because SwitchDisplays needs both modes to tell whether the
    // raster changed.
    controller_.previousMode = controller_.mode;
    controller_.mode = mode_;
    controller_.displays = displays_;
    controller_.displayOffset = displayOffset;
    controller_.pitch = pitch;
    // Lets the next VoxBlankController reach the hardware again, as it skips a controller marked
    // blanked.
    controller_.flags.Clear(ControllerFlag::kBlanked);
    controller_.flags.Set(ControllerFlag::kActive);
    VoxChargeBandwidth(controller_);
  }

  // The choice between control bits and the priority event is separate from the offset registers,
  // which are written in either case where the controller has them.
  void PositionScanOut() {
    const ControllerObjectInterface& object = *controller_.object;
    const VoxRectangle& source = controller_.source;
    if (controller_.HasCapB(controller_cap_b::kOffsetControlBits) && View().flags.Has(ViewFlag::kPowerLevelSet)) {
      object.ControllerSetOffsetControlBits(controller_.data, controller_.index, source.top);
    } else {
      VoxSendControllerEvent(controller_, ControllerEvent::kPriorityClass, View().powerLevel);
    }
    if (controller_.HasCapB(controller_cap_b::kSetOffsetRegisters)) {
      object.ControllerSetOffsetRegisters(controller_.data, controller_.index, source.left, source.top);
    }
  }

  // Stops at the first refusal, when earlier displays already hold the new mode and the records
  // name it too. The result of the dongle command is not checked, so a silent dongle does not fail
  // the mode set.
  bool SwitchDisplays() {
    for (VoxDisplayRecord& display : vox_.Displays(displays_)) {
      if (!GiveMode(display)) return false;
      if (display.IsA(VOX_DISPLAY_CV)) VoxSendCvDongleCommand(vox_, display);
      // Has to be set before LightDisplay, where the adjustments are restored.
      if (!SameRaster(controller_.mode, controller_.previousMode)) display.flags.Set(DisplayFlag::kReadModeAdjustments);
    }
    return true;
  }

  bool GiveMode(const VoxDisplayRecord& display) {
    const DisplayObjectInterface& object = *display.object;
    if (display.HasFeature(VOX_DISPLAY_FEATURE_SET_MODE_EX) && object.DisplaySetModeExtended) {
      return object.DisplaySetModeExtended(display.data, controller_.mode, controller_.index, VoxProgramTimingCallback,
                                           &vox_, controller_.featureWord);
    }
    return object.DisplaySetMode(display.data, controller_.mode, controller_.index, VoxProgramTimingCallback, &vox_);
  }

  // Adjustments and refresh rate are settled while the display is still blank; then the output is
  // enabled, the picture shown and the power state sent last.
  void LightDisplay(VoxDisplayRecord& display) {
    if (display.HasCap(VOX_DISPLAY_CAP_MODE_CHANGE)) display.object->DisplayFinishModeChange(display.data);
    VoxRestoreAdjustments(vox_, display, controller_.mode);
    if (VoxRefreshNeedsReapply(controller_, display)) VoxSwitchPanelRefreshRate(display, /*reduced=*/true);

    VoxEnableDisplayOutput(display);
    VoxBlankDisplay(vox_, display, controller_.index, false);
    // A display that the system has put to sleep sleeps on.
    if (!display.flags.Has(DisplayFlag::kPoweredDown)) {
      VoxSetDisplayDpms(display, vox_.powerState);
    } else if (display.DpmsState != dpms_state::kOn) {
      // Sends the display's own sleep state, not the system-wide one used above.
      VoxSetDisplayDpms(display, display.DpmsState);
    }
  }

  VoxInstance& vox_;
  VoxControllerRecord& controller_;
  const VoxViewRecord* owner_;
  VoxModeRecord mode_;
  uint32_t displays_;
};

}  // namespace

bool VoxSetControllerMode(VoxInstance& vox, VoxModeRecord mode, VoxControllerRecord& controller, uint32_t displays,
                          uint32_t displayOffset, uint32_t pitch) {
  const VoxViewRecord* owner = VoxFindControllerView(vox, controller);
  const uint32_t view = owner ? owner->index : 0;
  // Worked out before the run, which alters both the routing and controller.mode. Asking for 0x3
  // in the current mode while 0x1 is lit gives kEventDisplaysChange alone.
  const uint32_t changes = (displays != DrivenDisplays(vox, controller) ? kEventDisplaysChange : 0) |
                           (!SameMode(mode, controller.mode) ? kEventModeChanges : 0);
  const auto notify = [&](DisplayEventCode code) {
    if (controller.flags.Has(ControllerFlag::kSendModeEvents))
      MpNotifyDisplayEvent(*vox.service, {view, code, changes});
  };

  notify(DisplayEventCode::kControllerModeStarting);
  // Must be taken before the run, whose first steps already move displays.
  const ControllerSnapshot before(vox, controller);
  const bool done = ModeChange(vox, controller, mode, displays).Run(displayOffset, pitch);
  // The result stays false even when the old mode comes back. The finishing event and the messages
  // below go out in both cases.
  if (!done) before.Restore(vox);
  notify(DisplayEventCode::kControllerModeFinished);

  if (vox.enabledViewCount == 1) {
    VoxSendControllerEvent(vox.controllers[0], VoxIsSpanningView(vox, view) ? ControllerEvent::kBothControllersInUse
                                                                            : ControllerEvent::kOneControllerInUse);
  }
  if (vox.rules[VOXRULE_SENDCONTROLLERCONFIGCHANGEMESSAGE]) {
    VoxQueueMessage(vox, view, VoxMessage::kControllerConfigChanged);
  }
  return done;
}

void VoxReleaseController(VoxControllerRecord& controller) {
  // The early return keeps a second release from refunding the same bandwidth twice. The mode, the
  // displays and their routing are left as they are.
  if (!controller.Active()) return;
  VoxRefundBandwidth(controller);
  controller.flags.Clear(
      {ControllerFlag::kActive, ControllerFlag::kSizeLimited, ControllerFlag::kPlaced, ControllerFlag::kPlayback});
}

void VoxBlankController(VoxControllerRecord& controller) {
  if (!controller.flags.Has(ControllerFlag::kBlanked)) {
    // A null mode stands for blanking. The kBlanked flag keeps repeated calls from reaching the
    // hardware until CommitMode clears it.
    controller.object->ControllerSetModeBasic(controller.data, nullptr, controller.index, 0, 0, 0);
    controller.flags.Set(ControllerFlag::kBlanked);
  }
  // Zeroed even if already blanked. A width of 0 later tells ControllerSnapshot::Restore that
  // there is no mode to run again.
  controller.mode.width = controller.mode.height = controller.mode.bitsPerPixel = 0;
}

void VoxSetDfpSize(VoxInstance& vox, uint32_t width, uint32_t height, uint32_t displayType) {
  for (const VoxControllerRecord& controller : vox.Controllers()) {
    if (controller.HasCapA(controller_cap_a::kDfpSize) && controller.object->ControllerSetDfpSize) {
      controller.object->ControllerSetDfpSize(controller.data, width, height, displayType);
    }
  }
}

// The lit displays are gathered from the display records, because record_.displays may name some
// that are assigned but not yet lit.
ControllerSnapshot::ControllerSnapshot(const VoxInstance& vox, const VoxControllerRecord& controller)
    : record_(controller), drivenDisplays_(DrivenDisplays(vox, controller)) {}

// A released controller still scans out its last mode, so that too is put back.
void ControllerSnapshot::Restore(VoxInstance& vox) const {
  VoxControllerRecord& controller = vox.controllers[record_.index];
  // Put back before the mode runs, since PositionScanOut reads the source rectangle.
  controller.source = record_.source;
  controller.destination = record_.destination;
  controller.viewWidth = record_.viewWidth;
  controller.viewHeight = record_.viewHeight;

  // Uses the displays that were lit, not those assigned. Without a mode or a lit display there is
  // nothing to run, and the same path is taken if the old mode is refused now.
  const bool running =
      record_.mode.width != 0 && drivenDisplays_ != 0 &&
      ModeChange(vox, controller, record_.mode, drivenDisplays_).Run(record_.displayOffset, record_.pitch);
  if (!running) {
    // An empty set detaches whatever the controller still lights and releases it; blanking then
    // stops the scan-out, which a release leaves running.
    ModeChange(vox, controller, record_.mode, 0).Run(0, 0);
    VoxBlankController(controller);
  } else if (record_.Active()) {
    // Brings back flags such as kPlaced, which a release may have cleared and CommitMode does not
    // set.
    controller.flags = record_.flags;
  } else {
    // The run charged bandwidth and marked the controller active; releasing undoes both while the
    // picture stays.
    VoxReleaseController(controller);
  }
  // Comes last, because the run above writes its own values into both fields.
  controller.displays = record_.displays;
  controller.previousMode = record_.previousMode;
}

}  // namespace zrv::mini
