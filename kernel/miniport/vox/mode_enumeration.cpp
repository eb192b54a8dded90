#include "kernel/miniport/vox/mode_enumeration.h"

#include <bit>
#include <utility>

#include "kernel/miniport/vox/mode_support.h"
#include "kernel/miniport/vox/mode_table.h"
#include "kernel/miniport/vox/mode_validation.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/selection.h"

namespace zrv::mini {
namespace {

// Who must accept a mode for it to be offered.
enum class Restriction { kNobody, kAnyDisplay, kAnyActiveDisplay, kEveryActiveDisplay };

Restriction ChooseRestriction(const VoxRules& rules) {
  if (rules[VOXRULE_DISPLAYSRESTRICTMODESLOWEST] || rules[VOXRULE_ENABLEDRIVERMODEPRUNNING]) {
    return Restriction::kEveryActiveDisplay;
  }
  if (rules[VOXRULE_ENUMDISPLAYSRESTRICTMODES]) return Restriction::kAnyDisplay;
  return rules[VOXRULE_DISPLAYSRESTRICTMODES] ? Restriction::kAnyActiveDisplay : Restriction::kNobody;
}

uint32_t FindActiveDisplays(const VoxInstance& vox) {
  uint32_t enabled = 0;
  for (const VoxDisplayRecord& display : vox.Displays()) {
    if (display.Enabled()) enabled |= display.Bit();
  }
  if (enabled != 0) return enabled;
  return vox.connectedDisplays != 0 ? vox.connectedDisplays : VoxDefaultDisplay(vox).Bit();
}

class ModeFilter {
 public:
  ModeFilter(VoxInstance& vox, VoxViewRecord& view)
      : vox_(vox),
        view_(view),
        viewControllers_(view.Enabled() ? view.controllers : 1u << view.index),
        askedControllers_(vox.rules[VOXRULE_ENABLEDRIVERMODEPRUNNING] ? viewControllers_ : kBothControllers),
        activeDisplays_(FindActiveDisplays(vox)),
        restriction_(ChooseRestriction(vox.rules)) {}

  // A view that is not enabled has no displays yet to restrict it.
  bool Lists(const VoxModeEntry& row) {
    if (!(row.controllers & viewControllers_) || IsHidden(row)) return false;
    return IsOffered(row) ? FitsBandwidth(row.mode) : !view_.Enabled();
  }

 private:
  bool IsHidden(const VoxModeEntry& row) const {
    return row.extraFlags.Has(RowFlag::kHidden) || IsUnreportedRefresh(row.mode) || IsForAbsentDisplay(row) ||
           IsBarredOnSecondView(row.mode);
  }

  bool IsUnreportedRefresh(const VoxModeRecord& mode) const {
    return restriction_ == Restriction::kNobody && vox_.rules[VOXRULE_DONOTREPORTCUSTOMREFRESHRATE] &&
           (mode.flags & mode_flag::kCustomRefresh) &&
           !(mode.flags & (mode_flag::kVirtualDesktop | mode_flag::kStandardRefresh));
  }

  bool NeedsItsDisplay(const VoxModeRecord& mode) const {
    return vox_.rules[VOXRULE_DYNAMICFIXEDDISPLAYMODEREPORTING] && (mode.flags & mode_flag::kNativeTiming);
  }

  // A display's own mode is offered through each controller on which one of its displays is plugged in.
  bool IsAbsentOn(const VoxModeEntry& row, const VoxControllerRecord& controller) const {
    return NeedsItsDisplay(row.mode) && !(row.displays[controller.index] & vox_.connectedDisplays);
  }

  bool IsForAbsentDisplay(const VoxModeEntry& row) const {
    if (!NeedsItsDisplay(row.mode)) return false;
    for (const VoxControllerRecord& controller : vox_.Controllers(askedControllers_)) {
      if (!IsAbsentOn(row, controller)) return false;
    }
    return true;
  }

  bool IsBarredOnSecondView(const VoxModeRecord& mode) const {
    if (view_.Enabled() || view_.index == 0) return false;
    return VoxIsDepthBarred(vox_, view_.index, mode) ||
           (vox_.rules[VOXRULE_RESTRICT640x480MODE] && SameSize(mode, VgaMode(0)));
  }

  bool OffersLargeDesktops() const {
    return (vox_.rules[VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP] && std::popcount(vox_.connectedDisplays) > 1) ||
           vox_.state.All({VoxState::kNoModeSetYet, VoxState::kPseudoLargeDesktop});
  }

  bool IsOffered(const VoxModeEntry& row) const {
    const bool large = IsLargeDesktop(row.mode);
    if (large && !OffersLargeDesktops()) return false;
    if (restriction_ == Restriction::kNobody) return true;

    const VoxModeEntry* shown = large ? VoxFindMode(vox_, VoxHalveMode(row.mode)) : &row;
    if (!shown || !(shown->controllers & viewControllers_)) return false;
    for (const VoxControllerRecord& controller : vox_.Controllers(askedControllers_)) {
      if (!IsAbsentOn(row, controller) && MeetsRestriction(shown->displays[controller.index])) return true;
    }
    return false;
  }

  bool MeetsRestriction(uint32_t accepting) const {
    if (restriction_ == Restriction::kEveryActiveDisplay) return HasAllBits(accepting, activeDisplays_);
    return restriction_ == Restriction::kAnyDisplay ? accepting != 0 : (accepting & activeDisplays_) != 0;
  }

  bool FitsBandwidth(const VoxModeRecord& mode) {
    const VoxRules& rules = vox_.rules;
    const bool validate = view_.Enabled() &&
                          (rules[VOXRULE_ENABLEDRIVERMODEPRUNNING] || rules[VOXRULE_BANDWIDTHMODEENUM]) &&
                          !(IsLargeDesktop(mode) && vox_.state.Has(VoxState::kNoModeSetYet));
    return (!rules[VOXRULE_DYNAMICBWMODEENUM] || FitsOnBothControllers(mode)) && (!validate || Validates(mode)) &&
           (!rules[VOXRULE_ADAPTERBANDWIDTHMODEENUM] ||
            VoxCheckModeWithOtherView(vox_, view_.index, mode, activeDisplays_));
  }

  bool FitsOnBothControllers(const VoxModeRecord& mode) {
    const auto& [first, second] = vox_.controllers;
    if (vox_.enabledViewCount != 1 || !first.Active() || !second.Active()) return true;
    return VoxCheckBandwidth(vox_, {{{mode, first.displays}, {mode, second.displays}}});
  }

  // The list is for after the default mode has been set.
  bool Validates(VoxModeRecord mode) {
    const bool pending = std::exchange(view_.defaultModePending, false);
    const bool valid = VoxValidateViewMode(vox_, view_.index, mode, /*search=*/true) != 0;
    view_.defaultModePending = pending;
    return valid;
  }

  VoxInstance& vox_;
  VoxViewRecord& view_;
  uint32_t viewControllers_;
  uint32_t askedControllers_;
  uint32_t activeDisplays_;
  Restriction restriction_;
};

void CatchUpWithMonitorInfo(VoxInstance& vox) {
  VoxDisplayRecord* crt = vox.Displays(VoxDisplaysOfTypes(vox, VOX_DISPLAY_CRT)).First();
  if (!crt || !VoxCheckOsMonitorInfo(vox, *crt)) return;
  vox.state.Set(VoxState::kDisplaysChanged);
  VoxRebuildModeSupport(vox);
}

}  // namespace

uint32_t VoxEnumerateViewModes(VoxInstance& vox, uint32_t view, std::span<VoxModeRecord> modes) {
  if (modes.size() < vox.modeCount) return 0;
  CatchUpWithMonitorInfo(vox);

  ModeFilter filter(vox, vox.views[view]);
  uint32_t count = 0;
  for (uint32_t index = vox.modeCount; index-- != 0;) {
    if (filter.Lists(vox.modeTable[index])) modes[count++] = vox.modeTable[index].mode;
  }
  return count;
}

}  // namespace zrv::mini
