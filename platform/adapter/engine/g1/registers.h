// The first generation's 3D registers as the card reads them, by dword index, with their fields.
#pragma once

#include <cstdint>

#include "platform/adapter/engine/draw.h"
#include "platform/adapter/engine/pixel_registers.h"
#include "platform/adapter/word_fields.h"

namespace sim::g1 {

namespace reg {
using namespace pixel_regs::reg;
inline constexpr uint32_t kEnables = 0x70E;
inline constexpr uint32_t kColourControl = 0x70F;
inline constexpr uint32_t kSetUp = 0x713;
inline constexpr uint32_t kUnitMode = 0x714;
inline constexpr uint32_t kLineStipplePosition = 0x735;
inline constexpr uint32_t kRefreshPair = 0x756;
inline constexpr uint32_t kVectorIndex = 0x880;  // Address 15-0, step 23-16.
inline constexpr uint32_t kVectorData = 0x881;
inline constexpr uint32_t kScalarIndex = 0x882;
inline constexpr uint32_t kScalarData = 0x883;
inline constexpr uint32_t kEmission = 0x884;  // Four floats each: emission, ambient, diffuse.
inline constexpr uint32_t kDiffuse = 0x88C;
inline constexpr uint32_t kShininess = 0x894;
inline constexpr uint32_t kOutputFormat = 0x895;
inline constexpr uint32_t kOutputSelect = 0x896;
inline constexpr uint32_t kTclWords = 0x897;  // Two words whose use is not known, and their reset values.
inline constexpr uint32_t kTclWordsReset[] = {0xEB85FC96, 0x3210DA74};
inline constexpr uint32_t kTclControl = 0x899;
inline constexpr uint32_t kTextureControl = 0x89A;
inline constexpr uint32_t kLightControl = 0x89B;
inline constexpr uint32_t kLightFlags = 0x89C;  // Sixteen bits for each light, light 0 lowest.
// The format word of each texture unit, six registers apart; bit 30 marks a cube map.
inline constexpr uint32_t kUnitFormat = 0x716;
inline constexpr uint32_t kUnitStride = 6;
inline constexpr int kCubeMap = 30;
}  // namespace reg

namespace enables {
using namespace pixel_regs::pixel_enables;
using namespace pixel_regs::stipple_enables;
inline constexpr int kFirstUnit = 4;
}  // namespace enables

namespace colour_control = pixel_regs::colour_control;

namespace depth_control {
using namespace pixel_regs::depth_control;
inline constexpr int kStencilDepthFailLow = 20;
inline constexpr int kStencilDepthPassLow = 24;
inline constexpr int kUnknown = 29;
}  // namespace depth_control

namespace set_up {
using namespace pixel_regs::set_up;
inline constexpr int kViewport = 24;  // With bit 25: the viewport transform applies.
// Which vertex of a triangle gives a flat one its colours: 3 the last, 0 the first.
inline constexpr uint32_t kLastVertexProvokes = 3;
inline constexpr uint32_t kFirstVertexProvokes = 0;
// The bits with a known use, and the two values that the others start with.
inline constexpr uint32_t kKnownBits = 0x1F | 0xC0 | 0x3F00 | 0x70000 | 1u << 20 | 0x03000000;
inline constexpr uint32_t kResetValues[] = {0x9B0080C0, 0x1B0080C0};
}  // namespace set_up

// The 3D packets' vertex format word, which is also the transform engine's output format.
namespace vertex_format {
inline constexpr uint32_t kFloatSecondary = vertex_bits::kSecondaryColour;
inline constexpr uint32_t kFog = vertex_bits::kFog;
inline constexpr uint32_t kPackedSecondary = vertex_bits::kPackedSecondaryColour;
inline constexpr uint32_t kSecondStream =
    vertex_bits::kSecondPosition | vertex_bits::kSecondZ | vertex_bits::kSecondW | vertex_bits::kSecondNormal;
}  // namespace vertex_format

// The draw control word: bit 9 sends the vertices through the transform engine.
namespace draw_control {
inline constexpr int kTransform = 9;
}

// In the unit mode: bits 1-0 mark vertices that are already in window coordinates; without bit 16 their fourth word is
// 1/w; bit 21 interpolates without perspective. Bit 17, which the image and copy rectangles set, and bit 26, which the
// reset value holds, are given no effect: the engine draws the same with them or without.
namespace unit_mode {
inline constexpr int kEngineTakesReciprocal = 16;
inline constexpr int kAffine = 21;
inline constexpr uint32_t kWithoutEffect = 1u << 17 | 1u << 26;
inline constexpr uint32_t kKnownBits = 0x3 | 0x700 | 1u << 16 | 1u << 21 | kWithoutEffect;
inline constexpr uint32_t kReset = 0x04010000;
}  // namespace unit_mode

namespace tcl_control {
inline constexpr int kFirstClipPlane = 2;
inline constexpr int kLocalViewer = 11;
inline constexpr int kBlendPositions = 16;
inline constexpr int kBlendNormals = 17;
inline constexpr int kWeightSumUnity = 22;
inline constexpr int kFrontIsCounterClockwise = 28;
inline constexpr int kCullFront = 29;
inline constexpr int kCullBack = 30;
inline constexpr uint32_t kUnknownBits = 0x3 | 1u << 10 | 0xF000 | 0x0E000000 | 1u << 31;
}  // namespace tcl_control

namespace output_format {
inline constexpr uint32_t kSt[] = {0x80, 0x100, 0x400};
inline constexpr uint32_t kQ[] = {0x4000, 0x200, 0x800};
}  // namespace output_format

namespace output_select {
inline constexpr int kDiffuse = 1;
inline constexpr int kSpecular = 2;
inline constexpr uint32_t kComputed = 8;  // Or'd with the unit; otherwise the number of an input set.
}  // namespace output_select

namespace light_control {
inline constexpr int kLighting = 0;
inline constexpr int kNormalize = 3;
inline constexpr int kRescale = 4;
inline constexpr int kSingleSided = 6;
// Where material colours come from: 1 ambient from the vertex and emission from its register, 2 emission from the
// vertex; then the fields of the ambient, diffuse and specular sources, in which 2 names the vertex colour.
inline constexpr int kAmbientMode = 16;
inline constexpr int kAmbientSource = 18;
inline constexpr int kDiffuseSource = 20;
inline constexpr int kSpecularSource = 22;
inline constexpr uint32_t kFromVertex = 2;
inline constexpr uint32_t kUnknownBits = 0xFF000000 | 1u << 7 | 0xFE00;
}  // namespace light_control

namespace light_flags {
inline constexpr int kOn = 0;
inline constexpr int kPositional = 3;
inline constexpr int kSpot = 4;
}  // namespace light_flags

// The transform engine's memory: vectors of four floats and single floats.
namespace tcl_memory {
inline constexpr uint32_t kCombinedSlot = 4;  // Matrices of four vectors, sent row by row.
inline constexpr uint32_t kNormalSlot = 5;
inline constexpr uint32_t kModelviewSlot = 6;
inline constexpr uint32_t kSlotsPerVertexUnit = 3;
inline constexpr uint32_t kLightVectors = 64;  // + light: ambient, diffuse, specular, position, spot, attenuation.
inline constexpr uint32_t kLightStep = 8;
inline constexpr uint32_t kClipPlanes = 0x74;
inline constexpr uint32_t kSceneColour = 0x7A;
inline constexpr uint32_t kFogVector = 0x7B;
inline constexpr uint32_t kLightModel = 0x7C;  // Its fourth word rescales normals.
inline constexpr uint32_t kSpotCutoff = 8;     // + light, then the spot exponent a step further.
}  // namespace tcl_memory

enum class FogMode : uint32_t { kNone, kExp, kExp2, kLinear };

}  // namespace sim::g1
