// The third generation's whole register sets: the defaults of a new context, the full state that begins every buffer,
// and the colour and depth surface words of the current draw buffers.
#pragma once

namespace zrv::gl {

struct GlContext;

// The slots of the same names.
void G3EmitFullState(GlContext& ctx);
void G3UpdateDrawSurface(GlContext& ctx);
// Called by initialisation: the shadow's defaults, and the zero-filled register blocks.
void G3ResetRegisterState(GlContext& ctx);

}  // namespace zrv::gl
