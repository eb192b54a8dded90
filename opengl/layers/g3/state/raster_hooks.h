// The state hooks of the third generation's rasteriser registers: polygons and their offset, lines, points, culling,
// fog and the scissor; and the viewport words that the draw-buffer and surface hooks share.
#pragma once

namespace zrv::gl {

struct GlContext;

// The hooks of the same names.
void G3UpdatePolygonState(GlContext& ctx);
void G3UpdatePolygonOffset(GlContext& ctx);
void G3UpdateLineState(GlContext& ctx);
void G3UpdatePointState(GlContext& ctx);
void G3UpdateCullState(GlContext& ctx);
void G3UpdateFogState(GlContext& ctx);
void G3UpdateScissor(GlContext& ctx);

// The scissor's two corner words, without marking them.
void G3ComputeScissor(GlContext& ctx);
// The viewport's scales and offsets, with the guard band reset.
void G3CopyViewport(GlContext& ctx);
// Whether the drawable's pixels are wide enough for the engine to test depth early whatever else is on.
bool HwLargeDrawable(const GlContext& ctx);

}  // namespace zrv::gl
