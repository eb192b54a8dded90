// The vertex-input registers and whole-vertex packets that the array and list draws write. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/layers/common/packets.h"

namespace zrv::gl::g3 {

namespace array_input {
inline constexpr Register kPrimitiveType{0x821};
inline constexpr Register kPrimitiveEnd{0x92B};
inline constexpr Register kNormal{0x8C4};
inline constexpr Register kColor{0x918};        // Three or four floats.
inline constexpr Register kPackedColor{0x927};  // Red in the low byte.
inline constexpr Register kPosition3{0x928};
inline constexpr Register kPosition4{0x8C0};
inline constexpr Register kTexCoord0{0x8E8};
}  // namespace array_input

// Whole vertices in the packet, three floats each: normal and position, or position alone.
inline constexpr Opcode kDrawNormalPositions{0x2B};
inline constexpr Opcode kDrawPositions{0x2D};

}  // namespace zrv::gl::g3
