// The bits that name the buffers of a drawable, in masks of the buffers that software reaches.
#pragma once

#include <cstdint>

namespace zrv::gl {

// One bit for each buffer of a drawable.
inline constexpr uint32_t SW_ACCESS_FRONT_LEFT = 0x1;
inline constexpr uint32_t SW_ACCESS_FRONT_RIGHT = 0x2;
inline constexpr uint32_t SW_ACCESS_BACK_LEFT = 0x4;
inline constexpr uint32_t SW_ACCESS_BACK_RIGHT = 0x8;
inline constexpr uint32_t SW_ACCESS_ACCUM = 0x10;
inline constexpr uint32_t SW_ACCESS_DEPTH = 0x20;
inline constexpr uint32_t SW_ACCESS_STENCIL = 0x40;
inline constexpr uint32_t SW_ACCESS_AUX0 = 0x80;  // shifted left by the buffer's number

}  // namespace zrv::gl
