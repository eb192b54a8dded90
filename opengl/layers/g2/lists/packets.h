// The packets with which a geometry node is drawn from its video buffer through the engine's array fetch.
#pragma once

#include <cstdint>

#include "opengl/layers/common/packets.h"

namespace zrv::gl::g2 {

// Array pointers: the stream count (with the second generation's form bit), then two format halves to a word, each
// pair followed by its two addresses.
inline constexpr Opcode kListArrayPointers{0x2F};
inline constexpr uint32_t kArrayPointerForm = 0x4000;
// Draw from the array streams: the control word (code, walk, count), then for an indexed walk two indices a word.
inline constexpr Opcode kDrawFromStreams{0x34};

namespace stream_draw {
using Code = BitField<3, 0>;
using Walk = BitField<9, 4>;
using Count = BitField<31, 16>;
inline constexpr uint32_t kInOrder = 0x26;
inline constexpr uint32_t kLongest = 0xFFFC;  // Vertices of one draw.
}  // namespace stream_draw

namespace array_pointer_format {
using ElementWords = BitField<7, 0>;
using StrideWords = BitField<15, 8>;
}  // namespace array_pointer_format

// What register 0x822 says each vertex of the streams brings, and 0x823 its coordinate count.
namespace stream_input {
inline constexpr uint32_t kPosition = 0x1;
inline constexpr uint32_t kPositionW = 0x3;
inline constexpr uint32_t kNormal = 0x40;
inline constexpr uint32_t kColorBytes = 0x800;
inline constexpr uint32_t kColorRgb = 0x1000;
inline constexpr uint32_t kColorRgba = 0x1800;
inline constexpr uint32_t kConstantCoordinates = 4;
}  // namespace stream_input

// The lighting-control word while the engine reads its colours from the streams: bits 11, 12 and 14 clear, 13 set.
// Behind the draws it takes them as the lit immediate path gives them again: bit 11 clear, bits 12 to 14 set.
namespace stream_lighting {
inline constexpr uint32_t kCleared = 0x5800;
inline constexpr uint32_t kSet = 0x2000;
inline constexpr uint32_t kClosingCleared = 0x800;
inline constexpr uint32_t kClosingSet = 0x7000;
}  // namespace stream_lighting

}  // namespace zrv::gl::g2
