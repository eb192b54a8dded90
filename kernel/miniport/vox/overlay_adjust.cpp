#include "kernel/miniport/vox/overlay_adjust.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "kernel/miniport/vox/adjustment_range.h"
#include "kernel/miniport/vox/selection.h"

namespace zrv::mini {
namespace {

using enum OverlayAdjustment::Flag;
using Table = ControllerObjectInterface;

struct KindRow {
  OverlayAdjustKind kind;
  const char* name;
  Flags<OverlayAdjustment::Flag> flags;
  uint32_t Table::*capabilities;
  uint32_t capability;
  AdjustmentRangeProc Table::*range;
  AdjustmentSetProc Table::*set;
};

constexpr KindRow kKinds[] = {
    {OverlayAdjustKind::kBrightness, "Brightness", kPerTypeSet, &Table::CapsA, controller_cap_a::kOverlayBrightness,
     &Table::ControllerGetOverlayBrightnessRange, &Table::ControllerSetOverlayBrightness},
    {OverlayAdjustKind::kContrast, "Contrast", kPerTypeSet, &Table::CapsA, controller_cap_a::kOverlayContrast,
     &Table::ControllerGetOverlayContrastRange, &Table::ControllerSetOverlayContrast},
    {OverlayAdjustKind::kSaturation, "Saturation", kPerTypeSet, &Table::CapsA, controller_cap_a::kOverlaySaturation,
     &Table::ControllerGetOverlaySaturationRange, &Table::ControllerSetOverlaySaturation},
    {OverlayAdjustKind::kHue, "Hue", kPerTypeSet, &Table::CapsA, controller_cap_a::kOverlayHue,
     &Table::ControllerGetOverlayHueRange, &Table::ControllerSetOverlayHue},
    {OverlayAdjustKind::kGamma,
     "Gamma",
     {},
     &Table::CapsA,
     controller_cap_a::kOverlayGamma,
     &Table::ControllerGetOverlayGammaRange,
     &Table::ControllerSetOverlayGamma},
    {OverlayAdjustKind::kAlpha, "Alpha", kResetOnEnable, &Table::CapsB, controller_cap_b::kOverlayAlpha,
     &Table::ControllerGetOverlayAlphaRange, &Table::ControllerSetOverlayAlpha},
};
static_assert(std::size(kKinds) == std::tuple_size_v<decltype(VoxInstance::overlayAdjustments)>);

bool IsRgb(const VoxControllerRecord& controller) { return controller.overlayFlags.Has(OverlayFlag::kRgb); }

std::span<int32_t> ValuesOf(OverlayAdjustment& adjustment) {
  return std::span(adjustment.values).first(adjustment.flags.Has(kPerTypeSet) ? kTypeSetCount : 1);
}

int32_t& ValueFor(OverlayAdjustment& adjustment, const VoxControllerRecord& controller) {
  return adjustment.values[adjustment.flags.Has(kPerTypeSet) ? controller.DisplayTypes() : 0];
}

std::optional<int32_t> ReadValidValue(VoxInstance& vox, const VoxDisplayRecord* display,
                                      const OverlayAdjustment& adjustment) {
  const auto value = VoxReadRecord<int32_t>(*vox.service, VoxBuildOverlayKeyName(display, adjustment.name).Text());
  return value && VoxIsOverlayValueValid(adjustment, *value) ? value : std::nullopt;
}

int32_t VoxReadOverlayTypeDefault(VoxInstance& vox, uint32_t type, const OverlayAdjustment& adjustment) {
  const VoxDisplayRecord* display = VoxFindDisplayByType(vox, type);
  const int32_t common = adjustment.range.defaultValue;
  return display ? ReadValidValue(vox, display, adjustment).value_or(common) : common;
}

void LoadPerTypeValues(VoxInstance& vox, OverlayAdjustment& adjustment) {
  for (uint32_t bit = 0; bit < adjustment.typeDefaults.size(); ++bit) {
    adjustment.typeDefaults[bit] = VoxReadOverlayTypeDefault(vox, 1u << bit, adjustment);
  }
  const ValueName name = VoxBuildOverlayKeyName(nullptr, adjustment.name);
  if (VoxReadValue(*vox.service, name.Text(), BytesOf(adjustment.values)) == sizeof adjustment.values) return;
  for (uint32_t types = 0; types < kTypeSetCount; ++types) {
    adjustment.values[types] = adjustment.typeDefaults[VoxDominantDisplayType(types)];
  }
  adjustment.flags.Set(kStore);
}

void LoadSingleValue(VoxInstance& vox, OverlayAdjustment& adjustment) {
  const std::optional<int32_t> stored = ReadValidValue(vox, nullptr, adjustment);
  adjustment.typeDefaults.fill(adjustment.range.defaultValue);
  adjustment.values[0] = stored.value_or(adjustment.range.defaultValue);
  adjustment.flags.Set(kStore, !stored);
}

void InitAdjustment(VoxInstance& vox, const KindRow& row, OverlayAdjustment& adjustment) {
  const VoxControllerRecord& controller = vox.controllers[0];
  const Table& object = *controller.object;
  adjustment = {.kind = row.kind, .name = row.name, .rangeOp = object.*row.range, .setOp = object.*row.set};
  if (!(object.*row.capabilities & row.capability) || !adjustment.rangeOp || !adjustment.setOp) return;

  adjustment.flags = row.flags | kPresent;
  adjustment.rangeOp(controller.data, adjustment.range);
  (adjustment.flags.Has(kPerTypeSet) ? LoadPerTypeValues : LoadSingleValue)(vox, adjustment);
}

}  // namespace

void VoxInitOverlayAdjustments(VoxInstance& vox) {
  for (size_t i = 0; i < std::size(kKinds); ++i) InitAdjustment(vox, kKinds[i], vox.overlayAdjustments[i]);
}

ValueName VoxBuildOverlayKeyName(const VoxDisplayRecord* display, const char* kindName) {
  return display ? ValueName("VOX", display->object->Name, "Default", "OvlYUV", kindName)
                 : ValueName("VOX", "OvlYUV", kindName);
}

uint32_t VoxDominantDisplayType(uint32_t types) {
  for (uint32_t type : {VOX_DISPLAY_LCD, VOX_DISPLAY_CV, VOX_DISPLAY_TV, VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2,
                        VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2}) {
    if (types & type) return std::countr_zero(type);
  }
  return std::countr_zero(VOX_DISPLAY_CRT);
}

OverlayAdjustment* VoxFindOverlayAdjustment(VoxInstance& vox, OverlayAdjustKind kind) {
  const auto found = std::ranges::find(vox.overlayAdjustments, kind, &OverlayAdjustment::kind);
  return found != vox.overlayAdjustments.end() && found->flags.Has(kPresent) ? &*found : nullptr;
}

bool VoxIsOverlayValueValid(const OverlayAdjustment& adjustment, int32_t value) {
  return adjustment.flags.Has(kPresent) && VoxValueInRange(adjustment.range, value);
}

void VoxApplyOverlayAdjustment(const VoxControllerRecord& controller, OverlayAdjustment& adjustment, int32_t value) {
  if (!adjustment.flags.Has(kPresent)) return;
  if (IsRgb(controller)) return adjustment.setOp(controller.data, adjustment.range.defaultValue);
  adjustment.setOp(controller.data, value);
  if (std::exchange(ValueFor(adjustment, controller), value) != value) adjustment.flags.Set(kStore);
}

void VoxApplyOverlayAdjustments(VoxInstance& vox, const VoxControllerRecord& controller) {
  if (!controller.overlayFlags.Has(OverlayFlag::kAllocated)) return;
  for (OverlayAdjustment& adjustment : vox.overlayAdjustments) {
    VoxApplyOverlayAdjustment(controller, adjustment, ValueFor(adjustment, controller));
  }
}

void VoxResetOverlayAdjustments(VoxInstance& vox) {
  for (OverlayAdjustment& adjustment : vox.overlayAdjustments) {
    if (adjustment.flags.Has(kResetOnEnable)) std::ranges::fill(ValuesOf(adjustment), adjustment.range.defaultValue);
  }
}

VoxStatus VoxSetOverlayAdjustment(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                  int32_t value) {
  OverlayAdjustment* adjustment = VoxFindOverlayAdjustment(vox, kind);
  if (!adjustment) return VoxStatus::kNotSupported;
  if (!VoxIsOverlayValueValid(*adjustment, value)) return VoxStatus::kRefused;
  VoxApplyOverlayAdjustment(controller, *adjustment, value);
  return VoxStatus::kDone;
}

VoxStatus VoxGetOverlayAdjustment(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                  int32_t& value) {
  OverlayAdjustment* adjustment = VoxFindOverlayAdjustment(vox, kind);
  if (!adjustment) return VoxStatus::kNotSupported;
  value = IsRgb(controller) ? adjustment->range.defaultValue : ValueFor(*adjustment, controller);
  return VoxStatus::kDone;
}

VoxStatus VoxGetOverlayAdjustmentRange(VoxInstance& vox, const VoxControllerRecord& controller, OverlayAdjustKind kind,
                                       AdjustmentRange& range) {
  const OverlayAdjustment* adjustment = VoxFindOverlayAdjustment(vox, kind);
  if (!adjustment) return VoxStatus::kNotSupported;
  range = adjustment->range;
  if (!IsRgb(controller))
    range.defaultValue = adjustment->typeDefaults[VoxDominantDisplayType(controller.DisplayTypes())];
  return VoxStatus::kDone;
}

OverlayAdjustmentInfo VoxGetOverlayAdjustmentInfo(const VoxInstance& vox, uint32_t view) {
  using State = OverlayAdjustmentInfo::State;
  OverlayAdjustmentInfo info{.size = sizeof info};
  for (const VoxControllerRecord& controller : vox.Controllers(vox.views[view].controllers)) {
    if (!controller.overlayFlags.Has(OverlayFlag::kAllocated)) continue;
    info.controller = controller.index;
    info.state = IsRgb(controller) ? State::kRgb : State::kAdjustable;
    break;
  }
  if (info.state != State::kAdjustable) return info;
  for (const OverlayAdjustment& adjustment : vox.overlayAdjustments) {
    if (adjustment.flags.Has(kPresent)) info.kinds |= 1u << ToUnderlying(adjustment.kind);
  }
  return info;
}

VoxStatus VoxNextOverlaySetting(VoxInstance& vox, VoxRegistrySetting& setting) {
  for (OverlayAdjustment& adjustment : vox.overlayAdjustments) {
    if (!adjustment.flags.Has(kStore) || adjustment.flags.Has(kResetOnEnable)) continue;
    adjustment.flags.Clear(kStore);
    VoxFillSetting(setting, VoxBuildOverlayKeyName(nullptr, adjustment.name), std::as_bytes(ValuesOf(adjustment)));
    return VoxStatus::kDone;
  }
  return VoxStatus::kNotFound;
}

}  // namespace zrv::mini
