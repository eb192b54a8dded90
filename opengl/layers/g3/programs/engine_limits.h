// How much code and how many temporaries a compiled vertex shader of the third generation may have: as many as the
// vertex engine's instruction words address.
#pragma once

#include <cstdint>

#include "opengl/shading/fixed/engine_instruction.h"

namespace zrv::gl {

inline constexpr uint32_t G3_VS_MAX_INSTRUCTIONS = kVeInstructionLimit;
inline constexpr uint32_t G3_VS_MAX_TEMPORARIES = kVeTemporaryLimit;

// The end of the code memory, as the data port addresses it.
inline constexpr uint32_t VS_CODE_ADDRESS_LIMIT = G3_VS_MAX_INSTRUCTIONS;

}  // namespace zrv::gl
