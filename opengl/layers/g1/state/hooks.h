// The state hooks of the first generation, which turn GL state into the register shadow.
#pragma once

namespace zrv::gl {

struct GlContext;

// Primitives.
void G1UpdateLineState(GlContext& ctx);
void G1UpdatePolygonState(GlContext& ctx);
void G1UpdateCullState(GlContext& ctx);
void G1UpdateLightingState(GlContext& ctx);
void G1UpdateFogState(GlContext& ctx);

// Fragments.
void G1UpdateAlphaTest(GlContext& ctx);
void G1UpdateDepthState(GlContext& ctx);
void G1UpdateStencilState(GlContext& ctx);
void G1UpdateBlendState(GlContext& ctx);
void G1UpdateColorMask(GlContext& ctx);
// The slot of that name, which runs after the hooks.
void G1UpdateBlendControl(GlContext& ctx);

// Surfaces.
void G1UpdateDrawBuffer(GlContext& ctx);
void G1UpdateScissor(GlContext& ctx);
void G1UpdateRenderTarget(GlContext& ctx);
// The slot of that name.
void G1UpdateDrawSurface(GlContext& ctx);

void G1UpdateTextureState(GlContext& ctx);

}  // namespace zrv::gl
