// The capabilities that rasterisation reads: smoothing, stipples, culling and polygon offset.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class RasterEnable : uint32_t {
  kPointSmooth = 0x80,
  kPointSprite = 0x100,
  kLineSmooth = 0x200,
  kLineStipple = 0x400,
  kPolygonSmooth = 0x800,
  kPolygonStipple = 0x1000,
  kCullFace = 0x2000,
  kPolygonOffsetPoint = 0x4000,
  kPolygonOffsetLine = 0x8000,
  kPolygonOffsetFill = 0x10000,
};

struct RasterEnables : CapabilityWord<RasterEnable> {};

}  // namespace zrv::gl
