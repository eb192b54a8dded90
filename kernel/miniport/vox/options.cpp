/*
 * Reads the adapter's options from the registry and falls back to defaults where a value is
 * missing or, for the digital output options, out of range. Those options are also applied to the
 * hardware object while they load. They use the first controller alone, so its object and data
 * must be set up beforehand.
 */
#include "kernel/miniport/vox/options.h"

#include "kernel/miniport/vox/adjustment_range.h"

namespace zrv::mini {
namespace {

using OptionFlag = DigitalOutputOption::Flag;

constexpr uint32_t kDefaultOptimumRefresh = 250;

constexpr std::array<uint32_t, kMaxDisplays> kDefaultPriority = {VOX_DISPLAY_LCD, VOX_DISPLAY_DFP,  VOX_DISPLAY_DFP2,
                                                                 VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2, VOX_DISPLAY_TV,
                                                                 VOX_DISPLAY_CV};

DigitalOutputOption LoadOption(VoxInstance& vox, uint32_t capability, DigitalOutputOption option) {
  const VoxControllerRecord& controller = vox.controllers[0];
  // Without the capability or either function, the empty option returned lacks kPresent, and
  // nothing is called or read.
  if (!controller.HasCapB(capability) || !option.rangeOp || !option.setOp) return {};

  // These join the flags that the caller gave, so kNeedsModeSet survives.
  option.flags.Set({OptionFlag::kPresent, OptionFlag::kApplyAtStart});
  // The range comes first because it supplies both the test for the stored value and the default.
  option.rangeOp(controller.data, option.range);
  const auto stored = VoxReadRecord<int32_t>(*vox.service, VoxBuildOptionName(vox, option).Text());
  const bool useStored = stored && VoxValueInRange(option.range, *stored);
  option.value = useStored ? *stored : option.range.defaultValue;
  // With a range of 0 to 1 and 5 stored, the default is used and marked to be stored.
  option.flags.Set(OptionFlag::kStore, !useStored);
  // The value is set even when it is the default.
  option.setOp(controller.data, option.value);
  return option;
}

}  // namespace

void VoxReadOptions(VoxInstance& vox) {
  vox.optimumRefresh = MpReadRegistryDword(*vox.service, "VOXOPTION_OPTIMUMFREQUENCY").value_or(kDefaultOptimumRefresh);
  vox.ddcWriteRetries = MpReadRegistryDword(*vox.service, "VOXOPTION_RETRYDDCWRITETIMES").value_or(0);
}

void VoxReadPrioritySequence(VoxInstance& vox) {
  using Sequence = decltype(vox.displayPriority);
  vox.displayPriority = VoxReadRecord<Sequence>(*vox.service, "VOXDisplayPrioritySequence").value_or(kDefaultPriority);
}

void VoxReadManufacturerFix(VoxInstance& vox) {
  VoxReadMultipartValue(*vox.service, "VOX_Display_ManufacturerFix", BytesOf(vox.manufacturerFixes));
}

void VoxReadDigitalOutputOptions(VoxInstance& vox) {
  const ControllerObjectInterface& object = *vox.controllers[0].object;
  vox.digitalOutputOptions = {
      LoadOption(vox, controller_cap_b::kGetReducedBlanking,
                 {.flags = OptionFlag::kNeedsModeSet,
                  .id = DigitalOutputOption::Id::kReducedBlanking,
                  .name = "TMDSiReducedBlanking",
                  .rangeOp = object.ControllerGetReducedBlankingRange,
                  .setOp = object.ControllerSetReducedBlanking}),
      LoadOption(vox, controller_cap_b::kGetCoherentMode,
                 {.id = DigitalOutputOption::Id::kCoherentMode,
                  .name = "TMDSiCoherentMode",
                  .rangeOp = object.ControllerGetCoherentModeRange,
                  .setOp = object.ControllerSetCoherentMode}),
  };
}

ValueName VoxBuildOptionName(const VoxInstance& vox, const DigitalOutputOption& option) {
  // The object's name is part of the value's name, so another kind of controller object has its
  // own setting.
  return ValueName("VOX", vox.controllers[0].object->Name, option.name);
}

}  // namespace zrv::mini
