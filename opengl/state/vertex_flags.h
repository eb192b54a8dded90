// The bits of a software vertex's flags that say which derived values it holds and which planes it lies outside of. The
// edge bit (0x1000, vertex_edge_flag.h) and the size of the position (0xC000, vertex_size_bits.h) lie apart, as the
// current attributes keep the one and the vertex's record reads the other.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Derived values. The same bits make up the masks of what a vertex needs.
inline constexpr uint32_t SW_VTX_FRONT_LIT = 0x1;
inline constexpr uint32_t SW_VTX_BACK_LIT = 0x2;
inline constexpr uint32_t SW_VTX_TEXCOORDS = 0x4;
inline constexpr uint32_t SW_VTX_EYE_NORMAL = 0x8;
inline constexpr uint32_t SW_VTX_EYE = 0x10;
inline constexpr uint32_t SW_VTX_CLIP = 0x20;
inline constexpr uint32_t SW_VTX_FOG = 0x40;
inline constexpr uint32_t SW_VTX_WINDOW = 0x80;
inline constexpr uint32_t SW_VTX_POINT_SIZE = 0x100;

// The planes that the vertex lies outside of.
inline constexpr uint32_t SW_CLIP_LEFT = 0x10000;
inline constexpr uint32_t SW_CLIP_RIGHT = 0x20000;
inline constexpr uint32_t SW_CLIP_BOTTOM = 0x40000;
inline constexpr uint32_t SW_CLIP_TOP = 0x80000;
inline constexpr uint32_t SW_CLIP_NEAR = 0x100000;
inline constexpr uint32_t SW_CLIP_FAR = 0x200000;
inline constexpr uint32_t SW_CLIP_USER0 = 0x400000;  // shifted left by the plane's number
inline constexpr uint32_t SW_CLIP_MASK = 0xFFF0000;

}  // namespace zrv::gl
