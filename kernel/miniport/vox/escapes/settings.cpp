// VOX marks what has changed instead of writing the registry there and then. The caller collects the marked values
// one at a time, and each loses its mark as it goes.
#include <algorithm>

#include "common/vox_escape_records.h"
#include "kernel/miniport/vox/controller_adjust.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/display_state.h"
#include "kernel/miniport/vox/escapes/functions.h"
#include "kernel/miniport/vox/gamma.h"
#include "kernel/miniport/vox/monitor_info.h"
#include "kernel/miniport/vox/options.h"
#include "kernel/miniport/vox/overlay_adjust.h"
#include "kernel/miniport/vox/power.h"
#include "kernel/miniport/vox/registry.h"
#include "kernel/miniport/vox/set_mode.h"

namespace zrv::mini {
namespace {

// Each method is true when it has filled the setting, so that a chain of `||` stops at the first value found.
class Collector {
 public:
  Collector(VoxInstance& vox, VoxViewRecord& view, VoxRegistrySetting& setting)
      : vox_(vox), view_(view), setting_(setting) {}

  bool VoxNextRegistrySetting() {
    return NextSelection() || std::ranges::any_of(vox_.Displays(), [&](auto& each) { return NextOf(each); }) ||
           std::ranges::any_of(vox_.Controllers(), [&](auto& each) { return NextOf(each); }) || NextGamma() ||
           NextModeValue() || NextRule() || NextPowerValue() ||
           VoxNextOverlaySetting(vox_, setting_) == VoxStatus::kDone || VoxNextTmdsOptionSetting();
  }

 private:
  template <typename Mark>
  bool Take(Flags<Mark>& marks, Mark mark, const ValueName& name, const auto& value) {
    if (!marks.Has(mark)) return false;
    marks.Clear(mark);
    VoxFillSetting(setting_, name, std::as_bytes(std::span(&value, 1)));
    return true;
  }

  bool Take(VoxState mark, const char* name, const auto& value) {
    return Take(vox_.state, mark, ValueName(name), value);
  }

  // A table is too long for one value, and keeps its mark until its last part has gone.
  bool TakePart(VoxState mark, const char* name, VoxSelectionTable& table, uint32_t& nextPart) {
    const std::optional<ValuePart> part =
        vox_.state.Has(mark) ? VoxNextPart(name, BytesOf(table), nextPart) : std::nullopt;
    if (!part) {
      vox_.state.Clear(mark);
      nextPart = 0;
      return false;
    }
    ++nextPart;
    VoxFillSetting(setting_, part->name, part->data);
    return true;
  }

  bool NextSelection() {
    return Take(VoxState::kStoreLastConnected, kLastConnectedValue, vox_.connectedDisplays) ||
           Take(VoxState::kStoreLastSelected, kLastSelectedValue, vox_.lastSelectedDisplays) ||
           TakePart(VoxState::kStoreObjectData, kObjectDataValue, vox_.objectData, vox_.nextPartToStore[0]) ||
           TakePart(VoxState::kStoreSelectObjectData, kSelectObjectDataValue, vox_.selectObjectData,
                    vox_.nextPartToStore[1]) ||
           Take(VoxState::kStoreCurrentSelection, kCurrentSelectionValue, vox_.currentSelection);
  }

  // They are named after the mode, and so must wait while the display has none.
  bool NextModeAdjustments(VoxDisplayRecord& display) {
    if (!display.Enabled() || display.controller == kNoController) return false;
    ModeAdjustValues values{};
    VoxCopyAdjustmentValues(display, kModeAdjustmentKinds, values, CopyOperation::kOut);
    return Take(display.flags, DisplayFlag::kStoreModeAdjustments,
                VoxFormatModeValueName(display.object->Name, vox_.controllers[display.controller].mode), values);
  }

  bool NextOf(VoxDisplayRecord& display) {
    const std::optional<ValueName> dongleName = VoxBuildDeviceDataKeyName(display);
    return Take(display.flags, DisplayFlag::kStoreAdjustments, VoxDisplayValueName(display),
                display.AdjustmentValues) ||
           NextModeAdjustments(display) ||
           Take(display.flags, DisplayFlag::kStoreLimits, VoxBuildInfoKeyName(display), display.DisplayLimits) ||
           Take(display.flags, DisplayFlag::kStoreMaxMode, VoxBuildMaxModeKeyName(display), display.MaxMode) ||
           (dongleName && Take(display.flags, DisplayFlag::VOX_DISPLAY_CV_DONGLE_CHANGED, *dongleName, display.dongle));
  }

  bool NextOf(VoxControllerRecord& controller) {
    return Take(controller.flags, ControllerFlag::kStoreAdjustments, VoxControllerAdjustName(controller),
                controller.adjustValues);
  }

  bool NextGamma() {
    using Entry = GammaRamp16::value_type;
    const auto take = [&](ViewFlag mark, const char* colour, uint16_t Entry::*channel) {
      std::array<uint16_t, kPaletteSize> levels;
      std::ranges::transform(view_.gamma, levels.begin(), channel);
      return Take(view_.flags, mark, VoxGammaValueName(view_.index, colour), levels);
    };
    return take(ViewFlag::kStoreRedGamma, "Red", &Entry::red) ||
           take(ViewFlag::kStoreGreenGamma, "Green", &Entry::green) ||
           take(ViewFlag::kStoreBlueGamma, "Blue", &Entry::blue);
  }

  bool NextModeValue() {
    const auto take = [&](VoxState mark, const char* base, const auto& value) {
      return Take(vox_.state, mark, VoxFormatModeValueName(base, view_.mode), value);
    };
    return (vox_.rules[VOXRULE_SAVEPANLOCK] && take(VoxState::kStoreViewLock, kViewLockValue, vox_.viewLock)) ||
           take(VoxState::kStoreRefreshOverride, kRefreshOverrideValue, vox_.refreshOverride);
  }

  bool NextRule() {
    const auto take = [&](VoxState mark, const char* name, VoxRule rule) {
      return Take(mark, name, uint32_t{vox_.rules[rule]});
    };
    return take(VoxState::kStoreRestrictRule, "VOXRULE_DISPLAYSRESTRICTMODES", VOXRULE_DISPLAYSRESTRICTMODES) ||
           take(VoxState::kStoreRestrictLowestRule, "VOXRULE_DISPLAYSRESTRICTMODESLOWEST",
                VOXRULE_DISPLAYSRESTRICTMODESLOWEST) ||
           take(VoxState::kStoreLargeDesktopRule, "VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP",
                VOXRULE_DISPLAYSRESTRICTMODESLARGEDESKTOP);
  }

  bool NextPowerValue() {
    const EbbtideData& ebbtide = vox_.ebbtide;
    return Take(VoxState::kStoreEbbtideOptions, kEbbtideOptionsValue, ebbtide.options) ||
           Take(VoxState::kStoreMainsEvent, kPowerEventValues[0], ebbtide.events[0]) ||
           Take(VoxState::kStoreBatteryEvent, kPowerEventValues[1], ebbtide.events[1]) ||
           Take(VoxState::kStoreLowBatteryEvent, kPowerEventValues[2], ebbtide.events[2]);
  }

  bool VoxNextTmdsOptionSetting() {
    using enum DigitalOutputOption::Flag;
    return std::ranges::any_of(vox_.digitalOutputOptions, [&](DigitalOutputOption& option) {
      return option.flags.Has(kPresent) && Take(option.flags, kStore, VoxBuildOptionName(vox_, option), option.value);
    });
  }

  VoxInstance& vox_;
  VoxViewRecord& view_;
  VoxRegistrySetting& setting_;
};

}  // namespace

VoxStatus VoxEscGetNextRegistrySetting(VoxEscapeCall& call) {
  VoxRegistrySetting setting{.size = sizeof setting};
  const bool found = Collector(call.vox, call.ViewRecord(), setting).VoxNextRegistrySetting();
  return found ? call.Reply(setting) : VoxStatus::kNotFound;
}

}  // namespace zrv::mini
