/*
 * Decides whether a display type may join those already chosen, by testing its bit against two
 * sets: the types on its own controller and the types on all controllers. The outputs, the rules
 * and the controller object are asked in turn, and the first refusal ends the check. A whole
 * configuration is checked by placing its types one after another, so each pair is tested when its
 * later member arrives.
 */
#include "kernel/miniport/vox/coexistence.h"

#include <algorithm>
#include <bit>

namespace zrv::mini {
namespace {

// Whether `type` is of one kind and `present` holds the other, in either order.
constexpr bool Meets(uint32_t type, uint32_t present, uint32_t kindA, uint32_t kindB) {
  return ((type & kindA) && (present & kindB)) || ((type & kindB) && (present & kindA));
}

// A pair of kinds that a rule keeps apart. The scope is the Placement member to search:
// controllerTypes still lets the two run on separate controllers, allTypes forbids them together
// anywhere.
struct Exclusion {
  VoxRule rule;
  uint32_t Placement::*scope;
  uint32_t kindA;
  uint32_t kindB;
};

constexpr Exclusion kExclusions[] = {
    {VOXRULE_NOCRTANDLCDONSAMECONTROLLER, &Placement::controllerTypes, kAnalogDisplays, kDigitalDisplays},
    {VOXRULE_NOCRTANDDFPONSAMECONTROLLER, &Placement::controllerTypes, kAnalogDisplays, kFlatPanelDisplays},
    {VOXRULE_NOTVANDCRTONSAMECONTROLLER, &Placement::controllerTypes, kAnalogDisplays, VOX_DISPLAY_TV},
    {VOXRULE_NOCRTANDTVACTIVESIMULTANEOUSLY, &Placement::allTypes, kAnalogDisplays, VOX_DISPLAY_TV},
    {VOXRULE_NOCVANDTVACTIVESIMULTANEOUSLY, &Placement::allTypes, VOX_DISPLAY_CV, VOX_DISPLAY_TV},
};

constexpr bool HasCrtTvAndFlatPanel(uint32_t types) {
  return (types & kAnalogDisplays) && (types & VOX_DISPLAY_TV) && (types & kFlatPanelDisplays);
}

}  // namespace

bool VoxCheckSameController(const VoxInstance& vox, const Placement& placement) {
  const auto meets = [&](uint32_t a, uint32_t b) { return Meets(placement.type, placement.controllerTypes, a, b); };
  // Two analog types never share a controller, nor does a digital type with another digital one or
  // a TV.
  if (meets(kAnalogDisplays, kAnalogDisplays) || meets(kDigitalDisplays, kDigitalDisplays | VOX_DISPLAY_TV)) {
    return false;
  }
  return std::ranges::none_of(vox.Displays(), [&](const VoxDisplayRecord& display) {
    // The joining display's own record names the types it shares hardware with, and these may not
    // be lit on any controller.
    return display.IsA(placement.type) && display.HasObjectFlag(display_object_flag::kSharesHardware) &&
           (display.object->SharedTypes & placement.allTypes);
  });
}

bool VoxCheckRules(const VoxInstance& vox, const Placement& placement) {
  if (vox.rules[VOXRULE_SETEXTTMDSONPRIMARYCONTROLLER] && (placement.type & VOX_DISPLAY_DFP2) &&
      placement.controller != 0) {
    return false;
  }
  // Two of the three kinds may be lit together. The joining type is not yet in allTypes, so it is
  // added to see whether it completes the trio.
  if (vox.rules[VOXRULE_NOCRTTVANDDVIACTIVESIMULTANEOUSLY] &&
      (placement.type & (kAnalogDisplays | VOX_DISPLAY_TV | kFlatPanelDisplays)) &&
      HasCrtTvAndFlatPanel(placement.allTypes | placement.type)) {
    return false;
  }
  return std::ranges::none_of(kExclusions, [&](const Exclusion& exclusion) {
    return vox.rules[exclusion.rule] &&
           Meets(placement.type, placement.*exclusion.scope, exclusion.kindA, exclusion.kindB);
  });
}

bool VoxCheckControllerObject(const VoxInstance& vox, const Placement& placement) {
  // The index must be tested before it selects a record below.
  if (placement.controller >= vox.controllerCount) return false;
  const VoxControllerRecord& controller = vox.controllers[placement.controller];
  // The object judges the whole set that the controller would drive, the joining type included.
  if (controller.HasCapA(controller_cap_a::kDeviceMapping) &&
      !controller.object->ControllerIsDeviceMappingSupported(controller.data, controller.index,
                                                             placement.type | placement.controllerTypes)) {
    return false;
  }
  if (controller.HasModeCap(controller_mode_cap::kCrt2ExcludesTv) &&
      Meets(placement.type, placement.allTypes, VOX_DISPLAY_CRT2, VOX_DISPLAY_TV)) {
    return false;
  }
  // Component video refuses company whichever comes first, but an empty controller takes it, since
  // there is nothing to meet.
  return !controller.HasModeCap(controller_mode_cap::kComponentVideoAlone) ||
         !Meets(placement.type, placement.controllerTypes, VOX_DISPLAY_CV, kAllDisplayTypes);
}

bool VoxCheckPlacement(const VoxInstance& vox, const Placement& placement) {
  return VoxCheckSameController(vox, placement) && VoxCheckRules(vox, placement) &&
         VoxCheckControllerObject(vox, placement);
}

bool VoxCheckAddition(const VoxInstance& vox, const Placement& placement) {
  // The joining type is not counted yet, so two displays already lit leave no room for it.
  // VoxCheckConfiguration counts the finished set, where two are still allowed and three are not.
  if (vox.rules[VOXRULE_RESTRICT2ACTIVEDISPLAYS] &&
      VoxCountDisplaysOfTypes(vox, placement.allTypes) == kRestrictedDisplayCount) {
    return false;
  }
  return VoxCheckPlacement(vox, placement);
}

bool VoxCheckConfiguration(const VoxInstance& vox, const std::array<uint32_t, kMaxControllers>& types) {
  if (vox.rules[VOXRULE_RESTRICT2ACTIVEDISPLAYS] &&
      VoxCountDisplaysOfTypes(vox, types[0] | types[1]) > kRestrictedDisplayCount) {
    return false;
  }
  uint32_t allTypes = 0;
  for (uint32_t controller = 0; controller < kMaxControllers; ++controller) {
    uint32_t controllerTypes = 0;
    // Walks the bits upwards and stops at the first one outside kAllDisplayTypes, so that mask
    // must be an unbroken run from bit 0.
    for (uint32_t type = 1; type & kAllDisplayTypes; type <<= 1) {
      if (!(types[controller] & type)) continue;
      // For types of 0x3 on controller 0, 0x1 is placed against nothing and then 0x2 against 0x1.
      // The controller's set starts afresh for the next controller, while allTypes carries over.
      if (!VoxCheckPlacement(vox, {type, controller, controllerTypes, allTypes})) return false;
      controllerTypes |= type;
      allTypes |= type;
    }
  }
  return true;
}

uint32_t VoxCountDisplaysOfTypes(const VoxInstance& vox, uint32_t types) {
  return std::popcount(VoxDisplaysOfTypes(vox, types));
}

}  // namespace zrv::mini
