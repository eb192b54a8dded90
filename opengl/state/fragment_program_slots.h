// The most that a fragment program may hold of each kind.
#pragma once

#include <cstdint>

namespace zrv::gl {

// No layer's limits may exceed these.
inline constexpr uint32_t kFpInstructionSlots = 96;  // ALU and texture instructions together
inline constexpr uint32_t kFpParameterSlots = 32;    // also of environment and of local parameters
inline constexpr uint32_t kFpAttributeSlots = 10;
inline constexpr uint32_t kFpTemporarySlots = 32;
inline constexpr uint32_t kFpTextureUnitSlots = 16;

}  // namespace zrv::gl
