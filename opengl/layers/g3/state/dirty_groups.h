// The bits of the third-generation layer's dirty word (G3ContextState::layerDirty). Apart from the record, so that only
// the code that marks or sends a register group names them.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The register groups that validation sends when their bit is set, in the order of the bits' table: each bit of the
// layer's dirty word.
inline constexpr uint32_t G3_DIRTY_DEST_CACHE_FLUSH = 0x100;
inline constexpr uint32_t G3_DIRTY_DEPTH_CACHE_FLUSH = 0x2000000;
inline constexpr uint32_t G3_DIRTY_FOG = 0x1;
inline constexpr uint32_t G3_DIRTY_BLEND = 0x4;
inline constexpr uint32_t G3_DIRTY_LOGIC_OP = 0x10000;
inline constexpr uint32_t G3_DIRTY_ALPHA_TEST = 0x200;
inline constexpr uint32_t G3_DIRTY_DEPTH_EXTRA = 0x8000000;
inline constexpr uint32_t G3_DIRTY_EARLY_DEPTH = 0x20000;
inline constexpr uint32_t G3_DIRTY_DEPTH_STENCIL = 0x800;
inline constexpr uint32_t G3_DIRTY_STENCIL_REF = 0x8;
inline constexpr uint32_t G3_DIRTY_HIER_DEPTH = 0x1000;
inline constexpr uint32_t G3_DIRTY_POLY_OFFSET = 0x20;
inline constexpr uint32_t G3_DIRTY_POLY_MODE = 0x2000;
inline constexpr uint32_t G3_DIRTY_POINT = 0x8000;
inline constexpr uint32_t G3_DIRTY_LINE = 0x4000;
inline constexpr uint32_t G3_DIRTY_COLOR_MASK = 0x10;
inline constexpr uint32_t G3_DIRTY_SURFACES = 0x40;
inline constexpr uint32_t G3_DIRTY_CULL = 0x400;
inline constexpr uint32_t G3_DIRTY_MULTISAMPLE = 0x80000;
inline constexpr uint32_t G3_DIRTY_SCISSOR = 0x2;
inline constexpr uint32_t G3_DIRTY_VIEWPORT = 0x80;
inline constexpr uint32_t G3_DIRTY_VERTEX_FORMAT = 0x40000;
inline constexpr uint32_t G3_DIRTY_POINT_SPRITE = 0x400000;
inline constexpr uint32_t G3_DIRTY_VERTEX_ROUTE = 0x800000;
inline constexpr uint32_t G3_DIRTY_TEXENV_COLOR = 0x4000000;
inline constexpr uint32_t G3_DIRTY_PIXEL_SHADER = 0x100000;
inline constexpr uint32_t G3_DIRTY_INTERPOLATORS = 0x200000;
inline constexpr uint32_t G3_DIRTY_CLIP_PLANES = 0x1000000;

}  // namespace zrv::gl
