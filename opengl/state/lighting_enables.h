// Lighting and the lights.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class LightingEnable : uint32_t {
  kLighting = 0x20,
};

struct LightingEnables : CapabilityWord<LightingEnable> {
  uint32_t LightEnables = 0;  // bit per light
};

}  // namespace zrv::gl
