// The third generation's registers that its state, submission and cache procedures write. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3 {

// The current colours, as four floats each.
namespace current_color {
inline constexpr Register kPrimary{0x8C0};
inline constexpr Register kSecondary{0x8CC};
}  // namespace current_color

namespace host_cache {
inline constexpr Register kRegister{0xD0B};
inline constexpr uint32_t kFlushAll = 0xF;
}  // namespace host_cache

// Runs a buffer of packets from the ring: its address, then its length in words.
namespace indirect_buffer {
inline constexpr Register kRun{0x1CE};
}

// The ring's two progress stamps, 64 bits each, low word first: the engine stores a value written here into the
// progress record once it has come that far.
namespace progress_stamp {
inline constexpr Register kFirst{0x578};
inline constexpr Register kSecond{0x57A};
}  // namespace progress_stamp

// How the board is built: its memory layout, which tells the smaller boards from the larger, and the sample grid.
namespace board_config {
inline constexpr Register kRegister{0x1006};
using Layout = BitField<3, 1>;
using FineSampleGrid = Bit<16>;
}  // namespace board_config

namespace depth_cache {
inline constexpr Register kAddress{0x13C8};
inline constexpr Register kControl{0x13C6};
inline constexpr uint32_t kWriteBack = 1;
inline constexpr uint32_t kFlush = 3;
}  // namespace depth_cache

// Written with 0 once a texture level has been loaded, whichever way.
namespace texture_load {
inline constexpr Register kRegister{0x1040};
}

namespace color_cache {
inline constexpr Register kRegister{0x1393};
inline constexpr uint32_t kIdle = 0;
inline constexpr uint32_t kWriteBack = 2;
inline constexpr uint32_t kFlush = 10;
}  // namespace color_cache

// Four clip rectangles, a pair of words each, and the mask of those that apply. The corners are relative to the
// window and carry the engine's bias.
namespace clip_rects {
inline constexpr Register kFirst{0x10EC};
inline constexpr uint32_t kSlots = 4;
inline constexpr Register kMask{0x10F4};
inline constexpr uint32_t kNone = 0xFFFF;
inline constexpr uint32_t kInside = 0xFFFE;
inline constexpr uint32_t kBias = 0xB405A0;
using X = BitField<12, 0>;
using Y = BitField<25, 13>;
}  // namespace clip_rects

// The vertex engine's constant memory: an index, then its data through one port.
namespace vertex_constants {
inline constexpr Register kIndex{0x880};
inline constexpr Register kData{0x882};
inline constexpr uint32_t kFirstClipPlane = 0x400;
inline constexpr uint32_t kPointParameters = 0x406;
}  // namespace vertex_constants

// The vertex engine's program memory: the same index, its instructions through their own port.
namespace vertex_program {
inline constexpr Register kReg08A1{0x8A1};
inline constexpr Register kControl{0x8B4};  // then 0x8B5 and 0x8B6
inline constexpr Register kCode{0x882};
using FirstField = BitField<19, 10>;  // 0x8B4
using LastInstruction = BitField<29, 20>;
using LowField = BitField<9, 0>;     // 0x8B4 cleared, 0x8B6 set
using LowByte = BitField<7, 0>;      // 0x8B5
using ThirdByte = BitField<23, 16>;  // 0x8B5
}  // namespace vertex_program

// The current attributes as the vertex engine holds them.
namespace current_attribute {
inline constexpr Register kNormal{0x8C4};
inline constexpr Register kSecondNormal{0x914};
inline constexpr Register kColor{0x918};
inline constexpr Register kFirstTexCoord{0x8E8};  // four registers a unit
inline constexpr Register kFirstWeight{0x90C};
inline constexpr Register kEdgeFlag{0x917};
inline constexpr Register kFogCoord{0x909};
}  // namespace current_attribute

}  // namespace zrv::gl::g3
