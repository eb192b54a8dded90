/*
 * Finds out which displays are connected and updates the instance to match. VoxDetectDisplays runs
 * VoxDetectOneDisplay on each display, handles those whose state changed, and then rebuilds mode
 * support from the new set. Most of the helpers serve outputs that must carry a picture to be
 * sensed: they use the display where it is lit, a free controller, or one borrowed and then given
 * back. The kConnected flag on each display holds the result.
 */
#include "kernel/miniport/vox/detection.h"

#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/ddc.h"
#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/outputs.h"

namespace zrv::mini {
namespace {

using enum DisplayFlag;

void Sense(VoxInstance& vox, VoxDisplayRecord& display) {
  display.flags.Set(kConnected, VoxDetectDisplayByDdc(vox, display));
}

// A blanked controller fails this test, because VoxBlankController sets its width, height and
// depth to 0.
bool HasMode(const VoxControllerRecord& controller) {
  const VoxModeRecord& mode = controller.mode;
  return mode.width != 0 && mode.height != 0 && mode.bitsPerPixel != 0 && mode.refresh != 0;
}

VoxControllerRecord* FindLastController(VoxInstance& vox, bool active) {
  VoxControllerRecord* last = nullptr;
  for (VoxControllerRecord& controller : vox.Controllers()) {
    if (controller.Active() == active) last = &controller;
  }
  return last;
}

void SenseWhereDriven(VoxInstance& vox, VoxDisplayRecord& display) {
  const bool poweredDown = display.flags.Has(kPoweredDown);
  // Read before the display is switched on, so that the sleep state to go back to is not lost.
  const uint32_t state = display.DpmsState;
  if (poweredDown) VoxSetDisplayDpms(display, dpms_state::kOn);
  Sense(vox, display);
  if (poweredDown) VoxSetDisplayDpms(display, state);
}

// Shows the corner of the running desktop, so that the display flashes nothing strange.
void SenseOnFreeController(VoxInstance& vox, VoxDisplayRecord& display, VoxControllerRecord& controller) {
  const VoxControllerRecord* running = FindLastController(vox, /*active=*/true);
  // Depth, offset and pitch below come from this controller together, so an incomplete mode rules
  // it out altogether.
  if (running && !HasMode(*running)) running = nullptr;
  // The small mode takes over the desktop's depth and, below, its pitch, as rows would not line up
  // otherwise. With no running desktop it falls back to a paletted mode, where one byte per pixel
  // makes the pitch equal to the width.
  const VoxModeRecord mode = VgaMode(running ? running->mode.bitsPerPixel : kPalettedDepth);
  const uint32_t offset = running ? running->displayOffset : 0;
  const uint32_t pitch = running ? running->pitch : kVgaWidth;

  // The controller may have been given displays and be waiting for its first mode.
  const uint32_t assigned = controller.displays;
  VoxSetControllerMode(vox, mode, controller, display.Bit(), offset, pitch);
  Sense(vox, display);
  // The empty set detaches the display and releases the controller, but the hardware would keep
  // scanning, hence the blanking that follows.
  VoxSetControllerMode(vox, mode, controller, 0, offset, pitch);
  VoxBlankController(controller);
  // Both mode sets overwrote the assignment.
  controller.displays = assigned;
}

void SenseOnBorrowedController(VoxInstance& vox, VoxDisplayRecord& display, VoxControllerRecord& controller,
                               const VoxModeRecord& mode) {
  ControllerDisplayStart start{};
  controller.object->ControllerGetDisplayStart(controller.data, controller.index, start);
  // A controller without a mode is given the paletted VGA mode, whose width in pixels is also its
  // pitch in bytes.
  const uint32_t pitch = HasMode(controller) ? controller.pitch : mode.width;
  // The assignment and the kPlaced flag are noted before the first mode set, which replaces the
  // one, and the release, which clears the other.
  const uint32_t own = controller.displays;
  const bool placed = controller.flags.Has(ControllerFlag::kPlaced);
  const bool alone = VoxTypesOfDisplays(vox, own) & VOX_DISPLAY_TV;

  // The controller's own displays stay lit beside the new one unless they include a TV. With 0x1
  // assigned and 0x2 to be sensed the set is 0x3; if 0x1 is a TV it is just 0x2.
  VoxSetControllerMode(vox, mode, controller, (alone ? 0 : own) | display.Bit(), start.offset, pitch);
  Sense(vox, display);
  // Refunds what the sensing mode was charged before the second mode set charges again.
  VoxReleaseController(controller);
  controller.flags.Set(ControllerFlag::kPlaced, placed);
  VoxSetControllerMode(vox, mode, controller, own, start.offset, pitch);
  VoxDisableDisplayOutput(vox, display);
}

// For an output that can sense its load only while it carries a picture. With no controller to be had, the display
// stays as it was last seen.
void SenseWhileDriven(VoxInstance& vox, VoxDisplayRecord& display) {
  // Tries the least disturbing way first: in place, then on an idle controller, and last on one
  // that is in use.
  if (display.Enabled()) return SenseWhereDriven(vox, display);
  if (VoxControllerRecord* free = FindLastController(vox, /*active=*/false)) {
    return SenseOnFreeController(vox, display, *free);
  }
  for (VoxControllerRecord& controller : vox.Controllers()) {
    const VoxModeRecord mode = HasMode(controller) ? controller.mode : VgaMode(kPalettedDepth);
    // The display must be able to take the mode that the borrowed controller runs, since that mode
    // is not changed for it.
    if (VoxIsModeSupportedByDisplay(vox, display, mode))
      return SenseOnBorrowedController(vox, display, controller, mode);
  }
}

// Runs only when the connection state differs from the last one. A display that has gone loses its
// EDID flags, so that the next one plugged in is not described by the old data.
void NoteConnectionChange(VoxInstance& vox, VoxDisplayRecord& display) {
  vox.state.Set({VoxState::kStoreLastConnected, VoxState::kDisplaysChanged});
  if (display.flags.Has(kConnected)) {
    VoxRefreshDisplayInfo(vox, display);
    VoxInitializeDisplayDevice(display);
  } else {
    display.flags.Clear({kEdidValid, kEdidKept});
  }
}

bool IsHotPluggable(const VoxDisplayRecord& display) {
  return display.HasCap(VOX_DISPLAY_CAP_HOT_PLUGGABLE) && display.object->DisplayIsHotPluggable(display.data);
}

}  // namespace

uint32_t VoxDetectDisplays(VoxInstance& vox) {
  // Nothing is sensed in this state; the caller gets the set from the last detection.
  if (vox.state.Has(VoxState::kSharedModeTable)) return vox.connectedDisplays;

  uint32_t connected = 0;
  vox.hotPlugDisplays = 0;
  VoxDisplayRecord* crt = nullptr;
  for (VoxDisplayRecord& display : vox.Displays()) {
    // Must be read before detection overwrites the flag.
    const bool wasConnected = display.flags.Has(kConnected);
    VoxDetectOneDisplay(vox, display);
    if (display.flags.Has(kConnected) != wasConnected) NoteConnectionChange(vox, display);
    if (display.flags.Has(kConnected)) {
      connected |= display.Bit();
      if (IsHotPluggable(display)) vox.hotPlugDisplays |= display.Bit();
    }
    if (display.IsA(VOX_DISPLAY_CRT)) crt = &display;
  }
  // Stored before the calls below, so that they find the new set in the instance.
  vox.connectedDisplays = connected;

  if (crt && VoxCheckOsMonitorInfo(vox, *crt)) vox.state.Set(VoxState::kDisplaysChanged);
  VoxRebuildModeSupport(vox);
  VoxOfferModeTable(vox);
  return connected;
}

void VoxDetectOneDisplay(VoxInstance& vox, VoxDisplayRecord& display) {
  // Holds for the whole function. The trial mode sets made while sensing see it and leave the
  // power state alone.
  const ScopedVoxState detecting(vox, VoxState::kDetecting);
  if (display.HasObjectFlag(display_object_flag::kIndexedEncoder)) {
    SenseWhileDriven(vox, display);
  } else {
    Sense(vox, display);
  }
  // Overrides the outcome, not the sensing, which has already run.
  if (vox.rules[VOXRULE_DONOTPERFORMDISPLAYDETECTION]) display.flags.Set(kConnected);

  // An output that the BIOS lit counts as enabled only for its first detection.
  if (display.object->ActiveAtStart) {
    // Comes after the sensing, where SenseWhileDriven asks whether the display is enabled and can
    // then use it in place.
    display.flags.Clear(kEnabled);
    display.object->ActiveAtStart = false;
  }
}

uint32_t VoxGetControllerDisplays(VoxInstance& vox) {
  // Asking for the assignment also marks the selection to be stored.
  vox.state.Set(VoxState::kStoreLastSelected);
  return VoxAssignedDisplays(vox);
}

}  // namespace zrv::mini
