// The capabilities that shape vertices before lighting: evaluators, vertex blending and the weight array.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words; the weight array's is in the second.
enum class VertexEnable : uint32_t {
  kWeightArray = 0x2,
  kAutoNormal = 0x8000000,
  kVertexBlend = 0x10000000,
  kWeightSumUnity = 0x80000000,
};

struct VertexEnables : CapabilityWord<VertexEnable> {
  uint16_t Map1Enables = 0;     // bit = target - GL_MAP1_COLOR_4
  uint16_t Map2Enables = 0;     // bit = target - GL_MAP2_COLOR_4
  uint32_t VertexUnitMask = 1;  // the vertex units that take part in blending
};

}  // namespace zrv::gl
