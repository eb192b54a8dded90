// The second generation's state hooks: each turns a group of the GL state into shadow words and dirty bits.
#pragma once

#include "opengl/layers/g2/state.h"

namespace zrv::gl {

void G2UpdateLineState(GlContext& ctx);
void G2UpdatePolygonState(GlContext& ctx);
void G2UpdatePointState(GlContext& ctx);
void G2UpdateCullState(GlContext& ctx);
// The vector rows that the engine's point expansion reads: the viewport, the size and its attenuation.
void G2EmitPointParameters(GlContext& ctx);
void G2UpdateFogState(GlContext& ctx);
void G2UpdateLightingState(GlContext& ctx);
void G2UpdateDepthState(GlContext& ctx);
void G2UpdateAlphaTest(GlContext& ctx);
void G2UpdateBlendState(GlContext& ctx);
void G2UpdateStencilState(GlContext& ctx);
void G2UpdateColorMask(GlContext& ctx);

// Where the engine draws: the surfaces, the viewport and the scissor.
void G2UpdateScissor(GlContext& ctx);
void G2UpdateRenderTarget(GlContext& ctx);
void G2UpdateDrawSurface(GlContext& ctx);

// Whether a secondary colour goes from the vertices to the fragments.
bool G2SecondaryColorNeeded(const GlContext& ctx);
// Bit 21 of the pixel control follows the same rule in both forms of the lighting state.
void G2UpdateSecondaryColorBit(GlContext& ctx);

}  // namespace zrv::gl
