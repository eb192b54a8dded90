// The capabilities of fog.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class FogEnable : uint32_t {
  kFixedFog = 0x400000,  // GL_FOG is on and no fragment program replaces it
  kFog = 0x800000,
};

struct FogEnables : CapabilityWord<FogEnable> {};

}  // namespace zrv::gl
