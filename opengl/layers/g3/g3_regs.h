// The third generation's registers that its state, submission and cache procedures write. Numbers appear here only.
#pragma once

#include <cstdint>

#include "common/bit_field.h"

namespace zrv::gl::g3 {

// Set by the vertex-engine control procedure once a draw has changed what it reads.
namespace vertex_engine_control {
inline constexpr Register kRegister{0x820};
}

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

}  // namespace zrv::gl::g3
