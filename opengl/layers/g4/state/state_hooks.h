// The fourth generation's state-change hooks: each turns one group of GL state into the words of the context's main
// state set.
#pragma once

namespace zrv::gl {

struct GlContext;

// The defaults, then what the main set of a context adds to them.
void G4InitStateSet(GlContext& ctx);

void G4UpdatePointState(GlContext& ctx);
void G4UpdateLineState(GlContext& ctx);
void G4UpdatePolygonState(GlContext& ctx);
void G4UpdateDepthState(GlContext& ctx);
void G4UpdateAlphaTest(GlContext& ctx);
void G4UpdateBlendState(GlContext& ctx);
void G4UpdateStencilState(GlContext& ctx);
void G4UpdateColorMask(GlContext& ctx);
void G4UpdateCullState(GlContext& ctx);
void G4UpdateFog(GlContext& ctx);

}  // namespace zrv::gl
