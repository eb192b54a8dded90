// The third generation's registers that carry a vertex's values into the engine: the inputs that immediate mode, the
// array fast paths and the recorder write for every vertex, and the material's. The registers are listed in
// input_regs.inc, which the describer reads too. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3 {

#define ZRV_REGISTER_LIST "opengl/layers/g3/input_regs.inc"
#include "opengl/layers/common/register_definitions.inc"

namespace vertex_input {
inline constexpr uint32_t kTexCoordUnits = 8;
inline constexpr uint32_t kWeightRegisters = 4;
inline constexpr Register kPackedFogCoord = kPackedScalars + 1;
constexpr Register TexCoord(uint32_t unit) { return kTexCoords + 4 * unit; }
constexpr Register Weight(uint32_t unit) { return kWeights + unit; }

// A channel of kPackedColor's word, from red at 0 to alpha at 3, as a fraction of one.
constexpr float PackedChannel(uint32_t word, uint32_t channel) {
  return static_cast<float>(word >> PackedGreen::kShift * channel & PackedRed::kMax) / PackedRed::kMax;
}

// How glEnd and a full stream close a primitive.
inline constexpr uint32_t kEndPrimitive = 0;
inline constexpr uint32_t kEndCarried = 1;  // Its last vertices go on in the next stream.
inline constexpr uint32_t kEndWhole = 2;    // It stopped on whole primitives.
}  // namespace vertex_input

// The material colours, four words each, front then back; then the two shininess values.
namespace material_input {
inline constexpr uint32_t kFirst = vertex_input::kFirstSlot.index;
inline constexpr uint32_t kColorWords = 4;
inline constexpr uint32_t kFaceWords = 4 * kColorWords;
inline constexpr Register kFrontShininess = vertex_input::kFrontShininess;
inline constexpr Register kBackShininess = vertex_input::kBackShininess;
}  // namespace material_input

}  // namespace zrv::gl::g3
