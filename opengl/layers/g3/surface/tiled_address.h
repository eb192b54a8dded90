// Where a pixel of a third-generation surface lies: linear, micro-tiled in 32-byte tiles, or macro-tiled in 2048-byte
// tiles whose bank and channel bits are swizzled by x and y.
#pragma once

#include <cstdint>

namespace zrv::gl::g3 {

// The tiling flags of a surface.
inline constexpr uint32_t kG3MacroTiled = 0x1;
inline constexpr uint32_t kG3MicroTiled = 0x2;
inline constexpr uint32_t kG3SquareTiled = 0x4;  // 16-bit surfaces; counts only without micro tiling

// The tiling bits are those of a SurfaceDescription; x, y and the pitch (in pixels) are the surface's own. Layouts
// that the allocator does not make (square micro tiles of other than 2 bytes, macro and micro tiles of 16) are
// addressed as linear.
uint32_t G3ComputeTiledAddress(uint32_t base, uint32_t bytesPerPixel, uint32_t pitch, uint32_t tiling, uint32_t x,
                               uint32_t y);

}  // namespace zrv::gl::g3
