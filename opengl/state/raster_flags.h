// The bits of RasterFlags: the features that the software rasterisers have to deal with in the current state.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Of the whole context, in the first word.
inline constexpr uint32_t RASTER_RGBA = 0x1;
inline constexpr uint32_t RASTER_SMOOTH_COLOR = 0x2;
inline constexpr uint32_t RASTER_DEPTH_TEST = 0x4;
inline constexpr uint32_t RASTER_STIPPLE = 0x10;
inline constexpr uint32_t RASTER_STENCIL_TEST = 0x20;
inline constexpr uint32_t RASTER_DITHER = 0x40;
inline constexpr uint32_t RASTER_LOGIC_OP = 0x80;
inline constexpr uint32_t RASTER_BLEND = 0x100;
inline constexpr uint32_t RASTER_ALPHA_TEST = 0x200;
inline constexpr uint32_t RASTER_TWO_SIDED = 0x400;
inline constexpr uint32_t RASTER_COLOR_MASK = 0x800;
inline constexpr uint32_t RASTER_FOG = 0x1000;
inline constexpr uint32_t RASTER_DEPTH_VALUES = 0x4000;
inline constexpr uint32_t RASTER_LINE_STIPPLE = 0x8000;
inline constexpr uint32_t RASTER_CULL = 0x10000;
inline constexpr uint32_t RASTER_SMOOTH_SHADE = 0x20000;
inline constexpr uint32_t RASTER_OFFSET_CLAMP = 0x100000;
// A drawn buffer is part of a surface that other windows share, so writes keep to the visible rectangles.
inline constexpr uint32_t RASTER_CLIP_TO_VISIBLE = 0x400000;
inline constexpr uint32_t RASTER_ALPHA_NEEDED = 0x8000000;
inline constexpr uint32_t RASTER_SECONDARY_COLOR = 0x10000000;

// Of one texture unit, in its own word.
inline constexpr uint32_t RASTER_TEXTURE = 0x8;
inline constexpr uint32_t RASTER_PERSPECTIVE = 0x2000000;
inline constexpr uint32_t RASTER_LOD = 0x4000000;

}  // namespace zrv::gl
