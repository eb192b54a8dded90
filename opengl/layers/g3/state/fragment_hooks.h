// The state hooks of the third generation's per-fragment registers: blending, the alpha, depth and stencil tests, the
// colour mask, the coarse depth data and the render target.
#pragma once

namespace zrv::gl {

struct GlContext;

// The hooks and slots of the same names.
void G3UpdateBlendState(GlContext& ctx);
void G3UpdateBlendControl(GlContext& ctx);
void G3UpdateHierarchicalDepth(GlContext& ctx);
void G3UpdateAlphaTest(GlContext& ctx);
void G3UpdateDepthState(GlContext& ctx);
void G3UpdateStencilState(GlContext& ctx);
void G3UpdateColorMask(GlContext& ctx);
void G3UpdateTextureEnvState(GlContext& ctx);
void G3UpdateRenderTarget(GlContext& ctx);
void G3UpdateDrawBuffer(GlContext& ctx);
void G3ComputeTclVertexFormat(GlContext& ctx);

}  // namespace zrv::gl
