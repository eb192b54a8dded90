// Which displays may be lit together, and which may share a controller.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// A display type that asks to join those already chosen.
struct Placement {
  uint32_t type;
  uint32_t controller;
  uint32_t controllerTypes;  // Already on that controller
  uint32_t allTypes;         // Already on any controller
};

// What the outputs allow, what the rules allow, and what the controller object allows.
bool VoxCheckSameController(const VoxInstance& vox, const Placement& placement);
bool VoxCheckRules(const VoxInstance& vox, const Placement& placement);
bool VoxCheckControllerObject(const VoxInstance& vox, const Placement& placement);
bool VoxCheckPlacement(const VoxInstance& vox, const Placement& placement);  // All three

// These also keep to VOXRULE_RESTRICT2ACTIVEDISPLAYS.
bool VoxCheckAddition(const VoxInstance& vox, const Placement& placement);
bool VoxCheckConfiguration(const VoxInstance& vox, const std::array<uint32_t, kMaxControllers>& types);

inline constexpr uint32_t kRestrictedDisplayCount = 2;

uint32_t VoxCountDisplaysOfTypes(const VoxInstance& vox, uint32_t types);

}  // namespace zrv::mini
