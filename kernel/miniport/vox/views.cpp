/*
 * Turns a view on by finding it a controller, displays and a mode that fits beside the other view,
 * and turns it off by taking them back. Enabling works as a transaction: the assignments of both
 * views are saved, the view is counted as enabled and equipped, and a refusal puts the saved
 * values back. Equipping tries what the view still owns, then a saved configuration, then whatever
 * is left over. Ownership lives in the views' controller masks and the controllers' display
 * vectors, which change together so that a controller serves one view at most.
 */
#include "kernel/miniport/vox/views.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "kernel/miniport/vox/coexistence.h"
#include "kernel/miniport/vox/controller_mode.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/messages.h"
#include "kernel/miniport/vox/mode_list.h"
#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/mode_validation.h"
#include "kernel/miniport/vox/outputs.h"
#include "kernel/miniport/vox/selection.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

using enum EnableViewStatus;

// What an attempt to enable one view may change about either.
class Assignments {
 public:
  // Both views are saved, not just the one being enabled, because GiveController can take a
  // controller away from the other.
  explicit Assignments(const VoxInstance& vox) : appliedSelection_(vox.appliedSelection) {
    for (const VoxViewRecord& view : vox.views) {
      views_[view.index] = {view.controllers, view.defaultModePending, view.defaultMode};
    }
    for (const VoxControllerRecord& controller : vox.Controllers()) displays_[controller.index] = controller.displays;
  }

  // The enabled flag and count are not among the saved values, so VoxEnableView resets them itself
  // before it calls this.
  void Restore(VoxInstance& vox) const {
    for (VoxViewRecord& view : vox.views) {
      // The order of the three fields must match the one in the constructor.
      std::tie(view.controllers, view.defaultModePending, view.defaultMode) = views_[view.index];
    }
    for (VoxControllerRecord& controller : vox.Controllers()) controller.displays = displays_[controller.index];
    vox.appliedSelection = appliedSelection_;
  }

 private:
  std::array<std::tuple<uint32_t, bool, VoxModeRecord>, kMaxViews> views_;
  std::array<uint32_t, kMaxControllers> displays_{};
  // The pointer alone is saved, so the record it points to has to outlive the attempt.
  const VoxSelectionRecord* appliedSelection_;
};

uint32_t ConnectedCount(const VoxInstance& vox) { return std::popcount(vox.connectedDisplays); }

// Unused means owned by neither view, whether or not the controller is active: with masks 1 and 0,
// controller 0 is passed over. Null when both views' masks cover them all.
VoxControllerRecord* FindUnusedController(VoxInstance& vox) {
  return vox.Controllers(~(vox.views[0].controllers | vox.views[1].controllers)).First();
}

// Zero when the first view owns no controller; FindMisplacedLcd then searches every connected
// display.
uint32_t PrimaryControllerDisplays(const VoxInstance& vox) {
  const VoxControllerRecord* primary = vox.Controllers(vox.views[0].controllers).First();
  return primary ? primary->displays : 0;
}

// The built-in panel, if it must move to the first view's first controller before a second view may start.
const VoxDisplayRecord* FindMisplacedLcd(const VoxInstance& vox) {
  if (!vox.rules[VOXRULE_ForceLCDOnPrimaryInExtDesktop] || vox.controllerCount < kMaxViews ||
      ConnectedCount(vox) < kMaxViews) {
    return nullptr;
  }
  // With displays 0b011 connected and 0b001 on the primary controller, only 0b010 is searched, so
  // a panel already in place gives null.
  return VoxFindPreferredDisplay(vox, {VOX_DISPLAY_LCD}, vox.connectedDisplays & ~PrimaryControllerDisplays(vox));
}

// True when one active controller alone accounts for the whole allowance, which leaves nothing for
// a second view. Without more displays connected than the allowance, the rule has no effect.
bool AllowedDisplaysAreUsedUp(const VoxInstance& vox) {
  return vox.rules[VOXRULE_RESTRICT2ACTIVEDISPLAYS] && ConnectedCount(vox) > kRestrictedDisplayCount &&
         std::ranges::any_of(vox.Controllers(), [&](const VoxControllerRecord& controller) {
           return controller.Active() &&
                  VoxCountDisplaysOfTypes(vox, controller.DisplayTypes()) == kRestrictedDisplayCount;
         });
}

// The last mode may have spanned a display that has gone, so start again from the default one.
void GiveUpLargeDesktops(VoxInstance& vox) {
  if (!vox.rules[VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP] || ConnectedCount(vox) > 1) return;
  // Clearing the rule makes this a single event: later calls return at the test above until the
  // rule is set again.
  vox.rules.Set(VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP, false);
  vox.state.Set(VoxState::kStoreLargeDesktopRule);
  // The view being enabled is already flagged as such, so it gets a pending default mode here too,
  // which FindRoomBesideOtherView then respects.
  VoxComputeDefaultMode(vox);
}

// The controller is taken from every view before it is given, which keeps it from having two
// owners. With masks 0b11 and 0b00, giving controller 1 to the second view leaves 0b01 and 0b10.
// Its old displays are replaced, not added to.
void GiveController(VoxInstance& vox, VoxViewRecord& view, VoxControllerRecord& controller, uint32_t displays) {
  for (VoxViewRecord& each : vox.views) each.controllers &= ~controller.Bit();
  view.controllers |= controller.Bit();
  controller.displays = displays;
}

EnableViewStatus TakeLeftovers(VoxInstance& vox, VoxViewRecord& view) {
  // The count already includes this view, so a second view needs at least two connected displays.
  if (ConnectedCount(vox) < vox.enabledViewCount) return kTooFewDisplays;
  VoxControllerRecord* controller = FindUnusedController(vox);
  for (VoxControllerRecord& idle : vox.Controllers()) {
    // With no unowned controller, the first inactive one will do, even if the other view owns it.
    if (!controller && !idle.Active()) controller = &idle;
  }
  if (!controller) return kNoFreeController;

  // The chosen controller is left out of the mask, since GiveController is about to overwrite its
  // displays.
  const uint32_t taken = VoxAssignedDisplays(vox, ~controller->Bit());
  // With 0b0111 connected and 0b0001 taken, the candidates are 0b0110. The first that may run
  // beside the taken types wins; kNoFreeDisplay covers both no candidate and none permitted.
  for (const VoxDisplayRecord& display : vox.Displays(vox.connectedDisplays & ~taken)) {
    if (!VoxCheckAddition(vox, {display.Type(), controller->index, 0, VoxTypesOfDisplays(vox, taken)})) continue;
    GiveController(vox, view, *controller, display.Bit());
    return kEnabled;
  }
  return kNoFreeDisplay;
}

EnableViewStatus FindControllers(VoxInstance& vox, VoxViewRecord& view) {
  for (const VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    // An empty controller must go first, or the mask would stay nonzero and the view would pass as
    // equipped with nothing to light.
    if (controller.displays == 0) view.controllers &= ~controller.Bit();
  }
  if (view.controllers != 0) return kEnabled;

  const std::optional<ViewSelection> saved = VoxSavedConfigurationForView(vox, view.index);
  if (!saved) return TakeLeftovers(vox, view);
  // A saved configuration may claim controllers that the other view holds; the snapshot in
  // VoxEnableView makes that reversible.
  for (VoxControllerRecord& controller : vox.Controllers(saved->controllers)) {
    GiveController(vox, view, controller, saved->displays[controller.index]);
  }
  return kEnabled;
}

// The other view's mode must leave the bandwidth for the smallest of modes.
bool FindRoomBesideOtherView(VoxInstance& vox, VoxViewRecord& view) {
  const uint32_t lowestDepth = vox.rules[VOXRULE_RESTRICT8BPPON2NDDRV] ? kHighColourDepth : kPalettedDepth;
  const bool fits = std::ranges::any_of(kDepths, [&](uint32_t depth) {
    VoxModeRequests requests = VoxBuildViewRequests(vox, view, VgaMode(depth));
    VoxKeepOtherControllers(vox, requests, view.controllers);
    return depth >= lowestDepth && VoxCheckBandwidth(vox, requests);
  });
  // A default mode that is still pending was chosen by VoxComputeDefaultMode and is not
  // overwritten with the VGA one.
  if (fits && !view.defaultModePending) view.defaultMode = VgaMode(lowestDepth);
  return fits;
}

// Selection comes first, because FindControllers searches further only if the view is left without
// a lit controller. A lone view skips the bandwidth test, having no other to share with.
EnableViewStatus EquipView(VoxInstance& vox, VoxViewRecord& view) {
  VoxSelectForView(vox, view.index, /*apply=*/true);
  GiveUpLargeDesktops(vox);
  const EnableViewStatus status = FindControllers(vox, view);
  if (status != kEnabled || vox.enabledViewCount < kMaxViews) return status;
  return FindRoomBesideOtherView(vox, view) ? kEnabled : kNoModeFits;
}

void SetEnabled(VoxInstance& vox, VoxViewRecord& view, bool enabled) {
  view.flags.Set(ViewFlag::kEnabled, enabled);
  // Counting afresh keeps the total right even when a view is set to the state it already has.
  vox.enabledViewCount = static_cast<uint32_t>(std::ranges::count_if(vox.views, &VoxViewRecord::Enabled));
}

void TakeBackController(VoxInstance& vox, VoxControllerRecord& controller, bool keepHardware) {
  for (VoxDisplayRecord& display : vox.Displays()) {
    // A display can be listed in the controller's vector without being attached yet; it has to be
    // released as well.
    const bool waiting = display.controller == kNoController && (controller.displays & display.Bit());
    if (waiting || display.controller == controller.index) VoxDetachDisplay(vox, display, !keepHardware);
  }
  if (!keepHardware) VoxBlankController(controller);
  // Cleared only after the loop above, which reads the vector to find the waiting displays.
  controller.displays = 0;
  controller.featureWord = 0;
  controller.flags.Clear(ControllerFlag::kAwaitingMode);
}

// Component video outranks panels, panels outrank CRTs, and VGA size is the last resort. The
// stored mode counts only for a panel, or for a CRT without the mobile rule.
VoxModeRecord ChooseDefaultMode(VoxInstance& vox, uint32_t displays) {
  constexpr VoxModeRecord kNotebookCrtSize = {.width = 1024, .height = 768};
  // Only width and height are taken from the argument, so the depth of 0 in VgaMode(0) below never
  // reaches the result.
  const auto atSize = [&](const VoxModeRecord& size) {
    const uint32_t depth = vox.rules[VOXRULE_SETDEFAULTMODETO32BPP] ? kTrueColourDepth : kHighColourDepth;
    return VoxModeRecord{0, size.width, size.height, depth, kStandardRefresh};
  };
  const auto find = [&](std::initializer_list<uint32_t> types) {
    return VoxFindPreferredDisplay(vox, types, displays);
  };
  const VoxModeRecord vga = atSize(VgaMode(0));
  std::optional<VoxModeRecord> stored = VoxReadBcdMode(vox, "VOXDefaultModeBCD");
  // A stored mode that the mode table lacks is dropped, so that value_or falls through to the
  // computed one.
  if (stored && !VoxFindMode(vox, *stored)) stored.reset();

  if (const VoxDisplayRecord* componentVideo = find({VOX_DISPLAY_CV})) return VoxGetCvFallbackMode(*componentVideo);
  if (const VoxDisplayRecord* panel = find({VOX_DISPLAY_LCD, VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2})) {
    return stored.value_or(atSize(panel->MaxMode));
  }
  const VoxDisplayRecord* crt = find({VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2});
  if (!crt) return vga;
  if (!vox.rules[VOXRULE_MOBILEFEATURES]) return stored.value_or(vga);
  // The larger size needs both a second controller and a valid EDID; either one missing gives VGA.
  return vox.controllerCount > 1 && crt->flags.Has(DisplayFlag::kEdidValid) ? atSize(kNotebookCrtSize) : vga;
}

}  // namespace

EnableViewStatus VoxEnableView(VoxInstance& vox, uint32_t index) {
  // The limit is the controller count, so hardware with one controller refuses the second view.
  if (index >= vox.controllerCount) return kBadView;
  VoxViewRecord& view = vox.views[index];
  if (view.Enabled()) return kEnabled;
  if (index != 0 && FindMisplacedLcd(vox)) return kLcdMustBePrimary;
  if (AllowedDisplaysAreUsedUp(vox)) return kNoFreeDisplay;

  // Loaded before the snapshot, so a refusal does not roll back what this call changes.
  VoxLoadLastDisplays(vox);
  const Assignments before(vox);
  // Enabled before it is equipped, because the display count test, the bandwidth test and
  // VoxComputeDefaultMode all look at the enabled views.
  SetEnabled(vox, view, true);
  const EnableViewStatus status = EquipView(vox, view);
  if (status != kEnabled) {
    SetEnabled(vox, view, false);
    before.Restore(vox);
    return status;
  }

  VoxMarkAwaitingMode(vox, view);
  VoxLoadGamma(vox, index);
  MpNotifyDisplayEvent(*vox.service, {index, DisplayEventCode::kViewEnabled});
  if (vox.enabledViewCount == kMaxViews) {
    VoxSendControllerEvent(vox.controllers[0], ControllerEvent::kBothControllersInUse);
  }
  return kEnabled;
}

// The index is not checked here. A view that is already disabled changes nothing and sends no
// notification.
uint32_t VoxDisableView(VoxInstance& vox, uint32_t index, bool keepHardware) {
  VoxViewRecord& view = vox.views[index];
  if (!view.Enabled()) return vox.enabledViewCount;
  MpNotifyDisplayEvent(*vox.service, {index, DisplayEventCode::kViewDisabled});

  SetEnabled(vox, view, false);
  VoxReturnViewResources(vox, view);
  for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    TakeBackController(vox, controller, keepHardware);
  }
  // The mask must last until the loop above has used it to find the controllers to take back.
  view.controllers = 0;
  view.mode = view.previousMode = {};

  if (!keepHardware) VoxNotifyDisplayRouting(vox, /*withConnectedTypes=*/false, /*notifyBios=*/false);
  if (vox.enabledViewCount == 1) VoxSendControllerEvent(vox.controllers[0], ControllerEvent::kOneControllerInUse);
  return vox.enabledViewCount;
}

uint32_t VoxPickFallbackDisplays(const VoxInstance& vox) {
  const VoxDisplayRecord* lcd = FindMisplacedLcd(vox);
  return lcd ? lcd->Bit() : PrimaryControllerDisplays(vox);
}

// A controller is never left dark: a single display is returned as it is. With 0b0101 and the TV
// at bit 2, the result is 0b0001. A panel of type LCD is not a candidate for dropping.
uint32_t VoxDropOneDisplay(const VoxInstance& vox, uint32_t controller) {
  const uint32_t displays = vox.controllers[controller].displays;
  if (std::popcount(displays) <= 1) return displays;
  const VoxDisplayRecord* dropped =
      VoxFindPreferredDisplay(vox, {VOX_DISPLAY_TV, VOX_DISPLAY_CRT, VOX_DISPLAY_DFP}, displays);
  return dropped ? displays & ~dropped->Bit() : displays;
}

// Both searches finish before anything is assigned, so false means that nothing changed. Unlike
// TakeLeftovers, this does not settle for an inactive controller that a view owns.
bool VoxAssignSpareController(VoxInstance& vox, uint32_t view) {
  VoxControllerRecord* controller = FindUnusedController(vox);
  if (!controller) return false;
  const VoxDisplayRecord* display =
      VoxFindPreferredDisplay(vox,
                              {VOX_DISPLAY_LCD, VOX_DISPLAY_CRT, VOX_DISPLAY_TV, VOX_DISPLAY_DFP, VOX_DISPLAY_CRT2,
                               VOX_DISPLAY_DFP2, VOX_DISPLAY_CV},
                              ~VoxAssignedDisplays(vox));
  if (!display) return false;
  GiveController(vox, vox.views[view], *controller, display->Bit());
  VoxQueueMessage(vox, view,
                  vox.enabledViewCount < kMaxViews ? VoxMessage::kDesktopReassigned : VoxMessage::kDualViewReassigned);
  return true;
}

void VoxMarkAwaitingMode(VoxInstance& vox, const VoxViewRecord& view) {
  for (VoxControllerRecord& controller : vox.Controllers(view.controllers)) {
    controller.flags.Set(ControllerFlag::kAwaitingMode);
  }
}

void VoxComputeDefaultMode(VoxInstance& vox) {
  for (VoxViewRecord& view : vox.views) {
    if (!view.Enabled()) continue;
    view.defaultMode = ChooseDefaultMode(vox, VoxGetViewDisplays(vox, view.index));
    // Insisting on a mode that cannot be set would leave the view with none. A panel's largest width and its largest
    // height need not belong to one mode.
    if (!VoxFindRequestedRow(vox, view.defaultMode, /*search=*/true)) {
      // Only the size falls back: a missing 1600x1200 mode at 32 bits becomes the VGA mode at 32
      // bits.
      view.defaultMode = VgaMode(view.defaultMode.bitsPerPixel);
    }
    view.defaultModePending = true;
  }
}

}  // namespace zrv::mini
