// The hardware opcode that each of the compiler's instruction codes is written as.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/ir_opcode.h"

namespace zrv::gl::microcode {

inline constexpr uint32_t kUnmappedOpcode = 255;

// In the order of IrOpcode, up to the pseudo instructions, which write no word. The codes above the width of an opcode
// field are cut to it when written.
inline constexpr std::array<uint8_t, LAST_OP> kHardwareOpcodes{
    255, 160, 161, 162, 163,                                              // no instruction
    0,   1,   2,   3,   4,   5,  6,   7,  8,  9,   10,  11,  12,          // control flow
    0,   1,   11,  10,  8,   2,  19,  3,  9,  18,  16,  15,  17, 28,      // vector
    24,  25,  26,  27,  12,  13, 14,  4,  5,  6,   7,   29,  20, 21,      //
    22,  23,  176, 177, 178,                                              //
    0,   25,  2,   14,  13,  11, 15,  5,  6,  19,  18,  22,  21, 40, 12,  // scalar
    35,  36,  37,  38,  39,  27, 28,  29, 30, 31,  32,  33,  34, 7,  8,   //
    9,   10,  1,   3,   4,   26, 179, 23, 24, 180, 181, 182,              //
    0,   1,   2,   3,   4,   16, 17,  18, 19, 24,  25,  26,  27,          // fetch
};

constexpr uint32_t HardwareOpcode(uint32_t code) {
  return code < kHardwareOpcodes.size() ? kHardwareOpcodes[code] : kUnmappedOpcode;
}

}  // namespace zrv::gl::microcode
