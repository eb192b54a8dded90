// The vertex-format and output-routing words of a compiled shader, and the size of an immediate-mode vertex.
#pragma once

#include "common/bit_field.h"
#include "opengl/layers/g2/programs/vertex_engine/compiled.h"

namespace zrv::gl {

// W0 and W1 go to the input format (0x822, 0x823), W2 and W3 to the output format (0x824, 0x825), W4 to the output
// enables (0x894), W5 to 0x860; W6 and W7 are for the layer's own state.
enum G2RoutingWord : uint32_t { G2_W0, G2_W1, G2_W2, G2_W3, G2_W4, G2_W5, G2_W6, G2_W7 };

namespace g2::routing {

// W0 and W2 share one layout: what a vertex carries into the engine and what the engine hands on.
namespace vertex_layout {
inline constexpr uint32_t kInitialInput = 0x3;  // The position, always.
inline constexpr uint32_t kPosition = 0x3;      // As an output, which the position replaces.
using Normal = Bit<6>;
using PointSize = Bit<7>;
using Fog = Bit<8>;
using ScalarInputs = BitField<10, 7>;  // Input 15's components.
using PrimaryColor = BitField<12, 11>;
using SecondaryColor = BitField<14, 13>;
// Inputs 2 to 5 take two bits each from bit 11 up.
constexpr uint32_t VectorInput(uint32_t input) { return 0x3u << (11 + 2 * (input - 2)); }
// Inputs 11 to 14 bound to a material take two bits each from bit 19 up.
constexpr uint32_t MaterialInput(uint32_t input) { return 0x3u << (19 + 2 * (input - 11)); }
using Input12 = BitField<4, 2>;  // 4 when it is a plain vector.
inline constexpr uint32_t kInput12Vector = 4;
using Input13 = BitField<30, 28>;
using Input14 = Bit<31>;
}  // namespace vertex_layout

// W3: three bits for each unit's coordinates, as W1 has them (input_coordinates), and this when nothing but the
// position leaves the engine.
inline constexpr uint32_t kPositionOnly = 0x20000;

// W4, which outputs the engine writes.
namespace output_enables {
using Position = Bit<0>;
using PrimaryColor = Bit<8>;
using SecondaryColor = Bit<9>;
constexpr uint32_t TexCoord(uint32_t unit) { return 1u << (16 + unit); }
using Fog = Bit<24>;
using PointSize = Bit<25>;
}  // namespace output_enables

// W5, the colour-source select word of a shader: bit 0 when it reads both colours.
namespace shader_color_select {
inline constexpr uint32_t kInitial = 0x10000;
using BothColors = Bit<0>;
}  // namespace shader_color_select

// W6 and W7: four bits for each input from input 2, of which the lowest says that it is in use and the two above
// are cleared; inputs 2 to 7 in W6 and 8 to 15 in W7.
constexpr G2RoutingWord LaneWord(uint32_t input) { return input < 8 ? G2_W6 : G2_W7; }
constexpr uint32_t LaneShift(uint32_t input) { return 4 * (input % 8); }
constexpr uint32_t LaneInUse(uint32_t input) { return 1u << LaneShift(input); }
constexpr uint32_t LaneCleared(uint32_t input) { return 0x3u << (LaneShift(input) + 1); }

}  // namespace g2::routing

void G2ComputeVertexRouting(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);

// Command-buffer words of one vertex: the position, the inputs that the shader reads and its unbound variants.
void G2ComputeImmediateVertexSize(const VertexShaderRecord& shader, G2CompiledVertexShader& compiled);

}  // namespace zrv::gl
