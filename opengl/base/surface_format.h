// The engine's pixel formats and the tiling bits of a surface, which buffer records and register fields hold.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The engine's pixel formats.
enum SurfaceFormat : uint32_t {
  kSurfaceUnknown = 0,
  kSurfaceArgb1555 = 3,
  kSurfaceRgb565 = 4,
  kSurfaceArgb8888 = 6,
  kSurfaceRgb332 = 7,
  kSurfaceLuminance8 = 8,
  kSurfaceIndex8 = 9,
  kSurfaceArgb4444 = 15,
  kSurfaceArgb16 = 17,
  kSurfaceArgb16Float = 21,
  kSurfaceArgb32Float = 22,
};
// The records that hold a format name it with a declaration and start from the zero value.
static_assert(SurfaceFormat{} == kSurfaceUnknown);

// Bits of a surface's tiling word.
inline constexpr uint32_t kMacroTiled = 0x1;
inline constexpr uint32_t kMicroTiled = 0x2;

}  // namespace zrv::gl
