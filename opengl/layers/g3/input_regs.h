// The third generation's registers that carry a vertex's values into the engine: the inputs that immediate mode, the
// array fast paths and the recorder write for every vertex, and the material's. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3 {

namespace vertex_input {
inline constexpr Register kPrimitiveType{0x821};
inline constexpr Register kPrimitiveEnd{0x92B};
inline constexpr Register kNormal{0x8C4};
inline constexpr Register kColor{0x918};        // Three or four floats.
inline constexpr Register kPackedColor{0x927};  // Red in the low byte.
inline constexpr Register kSecondaryColor{0x8CC};
inline constexpr Register kPackedSecondaryColor{0x91D};
// The fixed functions' fog coordinate is the first of input 9's own registers; a shader's is the second of its
// packed scalars, whose other registers carry the shininess and scalars of the shader's own.
inline constexpr Register kFogCoord{0x8E4};
inline constexpr Register kPackedScalars{0x908};
inline constexpr Register kPackedFogCoord = kPackedScalars + 1;
inline constexpr Register kEdgeFlag{0x917};
inline constexpr Register kPosition2{0x924};
inline constexpr Register kPosition3{0x928};
inline constexpr Register kPosition4{0x8C0};
inline constexpr Register kStreamPosition{0x910};
inline constexpr Register kStreamNormal{0x914};
// A vertex shader's input slots of four registers each, from the front material's first colour on.
inline constexpr Register kFirstSlot{0x8C8};
inline constexpr uint32_t kTexCoordFirst = 0x8E8;
inline constexpr uint32_t kWeightFirst = 0x90C;
constexpr Register TexCoord(uint32_t unit) { return {kTexCoordFirst + 4 * unit}; }
constexpr Register Weight(uint32_t unit) { return {kWeightFirst + unit}; }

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
inline constexpr Register kFrontShininess{0x90A};
inline constexpr Register kBackShininess{0x90B};
}  // namespace material_input

}  // namespace zrv::gl::g3
