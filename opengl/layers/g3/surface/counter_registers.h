// The two pixel counters of the third generation, one for each pixel pipe, which count what passes the depth test.
#pragma once

#include "common/bit_field.h"

namespace zrv::gl::g3::pixel_counters {

// Which counters the next store writes, summed: a bit for each pipe.
inline constexpr Register kSelect{0x10B2};
inline constexpr uint32_t kFirst = 0x1;
inline constexpr uint32_t kSecond = 0x2;
inline constexpr uint32_t kAll = 0xF;
// The engine stores the selected counters at the video-memory address written here.
inline constexpr Register kStore{0x13D7};
// Any value starts both counters from zero.
inline constexpr Register kRestart{0x13D6};

}  // namespace zrv::gl::g3::pixel_counters
