#include "kernel/miniport/vox/redetection.h"

#include <utility>

#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/detection.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/set_mode.h"
#include "kernel/miniport/vox/views.h"

namespace zrv::mini {
namespace {

void SwitchEverythingOff(VoxInstance& vox) {
  // Two outputs that share hardware would each stay on for the other's sake.
  for (VoxDisplayRecord& display : vox.Displays()) display.flags.Clear(DisplayFlag::kEnabled);
  for (VoxDisplayRecord& display : vox.Displays()) VoxDetachDisplay(vox, display);
  for (VoxControllerRecord& controller : vox.Controllers()) {
    VoxReleaseController(controller);
    controller.flags.Clear(ControllerFlag::kAwaitingMode);
  }
}

void ReportLostSpan(VoxInstance& vox) {
  const VoxViewRecord& view = vox.views[0];
  if (vox.enabledViewCount == 1 && vox.controllerCount > 1 && IsLargeDesktop(view.mode) &&
      view.controllers != kBothControllers) {
    VoxQueueMessage(vox, view.index, VoxMessage::kDesktopReassigned);
  }
}

void DetectAndSelectAgain(VoxInstance& vox) {
  vox.startDisplays = vox.selectedDisplays = 0;
  SwitchEverythingOff(vox);
  VoxDetectDisplays(vox);
  VoxNotifyDisplayRouting(vox, /*withConnectedTypes=*/true, /*notifyBios=*/false);
  VoxReadBiosDisplays(vox);
  VoxLoadLastDisplays(vox);
  VoxSelectForView(vox, 0, /*apply=*/true);
  for (const VoxViewRecord& view : vox.views) {
    if (view.Enabled()) VoxMarkAwaitingMode(vox, view);
  }
  ReportLostSpan(vox);
}

// The user may have switched displays with the BIOS's hot key.
void FollowBiosSelection(VoxInstance& vox) {
  if (vox.enabledViewCount != 1 || VoxIsSpanningView(vox, 0)) return;
  const std::optional<uint32_t> biosTypes = VoxQueryBiosDisplayTypes(vox);
  if (biosTypes == VoxTypesOfDisplays(vox, vox.lastSelectedDisplays)) return;

  const uint32_t chosen = VoxDisplaysOfTypes(vox, biosTypes.value_or(0));
  vox.lastSelectedDisplays = chosen != 0 ? chosen : VoxDetectDisplays(vox);
  SwitchEverythingOff(vox);
  const uint32_t types = VoxTypesOfDisplays(vox, vox.lastSelectedDisplays);
  if (!VoxApplySelection(vox, vox.objectData.At(1, types))) VoxApplySelection(vox, vox.selectObjectData.At(1, types));
  ReportLostSpan(vox);
}

}  // namespace

void VoxRedetectDisplays(VoxInstance& vox) {
  if (vox.state.Has(VoxState::kResumeDetected)) return;
  if (vox.rules[VOXRULE_ENABLEVOXFSDOSTOWINDOWSSELECTION]) {
    DetectAndSelectAgain(vox);
  } else if (vox.rules[VOXRULE_USEFSDOSDISPLAYSELECTION]) {
    FollowBiosSelection(vox);
  }
}

void VoxResumeDisplays(VoxInstance& vox, uint32_t viewCount) {
  if (vox.rules[VOXRULE_ENABLEVOXRESUMESUPPORT]) {
    vox.state.Set(VoxState::kResumeDetected);
    VoxSendControllerEvent(vox.controllers[0], ControllerEvent::kResume);
    const uint32_t enabledViews = std::exchange(vox.enabledViewCount, viewCount);
    DetectAndSelectAgain(vox);
    vox.enabledViewCount = enabledViews;
  }
  for (VoxDisplayRecord& display : vox.Displays()) {
    display.flags.Set(DisplayFlag::kReapplyAdjustments);
    VoxInitializeDisplayDevice(display);
  }
}

uint32_t VoxReadBiosDisplays(VoxInstance& vox) {
  const VoxControllerRecord& controller = vox.controllers[0];
  uint32_t driven = 0;
  if (controller.HasCapB(controller_cap_b::kSystemBiosInfo) &&
      controller.object->ControllerGetSystemBiosInfo(controller.data, VoxTypesOfDisplays(vox, vox.connectedDisplays),
                                                     driven)) {
    vox.startDisplays = VoxDisplaysOfTypes(vox, driven);
  }
  if (vox.startDisplays == 0) vox.startDisplays = vox.connectedDisplays;
  return vox.startDisplays;
}

}  // namespace zrv::mini
