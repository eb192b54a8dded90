// The registers through which the vertex engine runs a compiled shader, beside the layer's own.
#pragma once

#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl::g2 {

// In tcl_control::kRegister: the engine runs the program in place of the fixed functions.
inline constexpr uint32_t kTclRunsProgram = 0x14;
// In kEngineWait, before a draw that runs a program.
inline constexpr uint32_t kEngineWaitProgram = 0x8000;

// In fog_control::kRegister: where the fog factor comes from while a program runs.
namespace program_fog {
using Source = BitField<27, 25>;
inline constexpr uint32_t kFromProgram = 4;
inline constexpr uint32_t kFromDepth = 1;
}  // namespace program_fog

// Where the value of an engine input goes between vertices: four registers for a vector, one for each component of
// an input that takes scalars.
namespace input_values {
inline constexpr uint32_t kVectorWords = 4;
// Inputs 2 to 5 lie over the front face's material; inputs 6 to 11 are the units' coordinates.
inline constexpr Register kColors = kFrontEmission;
inline constexpr Register kInput13 = kVectorInput13;
inline constexpr Register kInput15 = kScalarInput15;            // Its four components.
inline constexpr Register kInput12Components = kShaderWeights;  // The same for input 12.
constexpr Register VectorRegister(uint32_t input) {
  if (input < 6) return kColors + kVectorWords * (input - 2);
  if (input < 12) return TexCoordRegister(input - 6);
  return kInput13;
}
constexpr uint32_t VectorHeader(uint32_t input) { return RegistersHeader(VectorRegister(input), kVectorWords); }
constexpr uint32_t ScalarHeader(Register component) { return RegistersHeader(component, 1); }
// The material colours, which inputs 2 to 5 and 11 to 14 carry, lie from kColors in the order of the colour-source
// select word: the front face's emission, ambient, diffuse and specular, then the back's.
constexpr Register MaterialRegister(color_select::Face face, color_select::MaterialColor color) {
  return kColors + kVectorWords * (4 * static_cast<uint32_t>(face) + static_cast<uint32_t>(color));
}
// Input 15's components after the first are the fog coordinate (kFogFactor) and the front and back shininess; input
// 12's first takes the weights (kShaderWeights).
static_assert(kFogFactor == kInput15 + 1 && kFrontShininess == kInput15 + 2 && kBackShininess == kInput15 + 3);
// The inputs that have a vector place, in the order in which variants take them.
inline constexpr std::array<uint32_t, 11> kVectorInputs{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
}  // namespace input_values

}  // namespace zrv::gl::g2
