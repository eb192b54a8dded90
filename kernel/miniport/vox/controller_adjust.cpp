/*
 * Brings a controller's adjustments into range, records them and puts them into effect. Setup
 * reads the ranges first, because both the defaults and the limiting depend on them, then applies
 * the stored or default values through the same path as later changes. Cursor blink goes straight
 * to the controller object, while expansion only sets a flag on the controller.
 */
#include "kernel/miniport/vox/controller_adjust.h"

#include <algorithm>

#include "kernel/miniport/vox/adjustment_range.h"

namespace zrv::mini {
namespace {

constexpr AdjustmentRange kExpansionRange = {.defaultValue = 1, .minimum = 0, .maximum = 1, .step = 1};
constexpr uint32_t kVgaOutput = 0;

// True when the value has to be sent.
bool Store(VoxControllerRecord& controller, ControllerAdjustKind kind, uint32_t capability,
           const ControllerAdjustValues& values) {
  if (!controller.HasCapA(capability)) return false;
  // The value is compared as given, before limiting: with a range of 0 to 1, a 5 is stored as 1,
  // and another 5 still counts as a change.
  if (values[kind] == controller.adjustValues[kind] && !controller.flags.Has(ControllerFlag::kForceAdjustments))
    return false;
  controller.adjustValues[kind] = VoxLimitToRange(controller.adjustRanges[kind], values[kind]);
  controller.flags.Set(ControllerFlag::kStoreAdjustments);
  return true;
}

}  // namespace

ValueName VoxControllerAdjustName(const VoxControllerRecord& controller) {
  return ValueName("VOX", controller.object->Name, "_Index", controller.index);
}

void VoxReadControllerAdjustRanges(VoxControllerRecord& controller) {
  // An adjustment that is not offered keeps an empty range, which limits every value to 0.
  controller.adjustRanges = {};
  if (controller.HasCapA(controller_cap_a::kCursorBlink)) {
    controller.object->ControllerGetCursorBlinkRange(controller.data, controller.adjustRanges[kCursorBlinkKind]);
  }
  if (controller.HasCapA(controller_cap_a::kExpansion) && controller.HasModeCap(controller_mode_cap::kExpansion)) {
    controller.adjustRanges[kExpansionKind] = kExpansionRange;
  }
}

void VoxSetupControllerAdjustments(VoxInstance& vox, VoxControllerRecord& controller) {
  VoxReadControllerAdjustRanges(controller);
  ControllerAdjustValues defaults{};
  std::ranges::transform(controller.adjustRanges, defaults.begin(), &AdjustmentRange::defaultValue);
  ControllerAdjustValues values =
      VoxReadRecord<ControllerAdjustValues>(*vox.service, VoxControllerAdjustName(controller).Text())
          .value_or(defaults);
  // Under this rule the present state of the VGA output replaces the stored or default expansion.
  if (vox.rules[VOXRULE_GETVGAEXPANSIONATBOOT] && controller.HasCapA(controller_cap_a::kOutputEnabled)) {
    values[kExpansionKind] =
        controller.object->ControllerIsOutputEnabled(controller.data, controller.index, kVgaOutput);
  }
  // Forces values through even when they equal those in the record, so the object receives them at
  // setup. The flag is cleared afterwards so that later calls skip unchanged values.
  controller.flags.Set(ControllerFlag::kForceAdjustments);
  VoxApplyControllerAdjustments(controller, values);
  controller.flags.Clear(ControllerFlag::kForceAdjustments);
}

void VoxApplyControllerAdjustments(VoxControllerRecord& controller, const ControllerAdjustValues& values) {
  if (Store(controller, kCursorBlinkKind, controller_cap_a::kCursorBlink, values)) {
    controller.object->ControllerSetCursorBlink(controller.data, controller.adjustValues[kCursorBlinkKind]);
  }
  // Where the controller cannot expand, the range allows only 0.
  if (Store(controller, kExpansionKind, controller_cap_a::kExpansion, values)) {
    controller.flags.Set(ControllerFlag::kExpansion, controller.adjustValues[kExpansionKind] != 0);
  }
}

}  // namespace zrv::mini
