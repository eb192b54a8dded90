// Gives a third-generation context and drawable the layer's copies, fills and pixel-format procedures.
#pragma once

namespace zrv::gl {

struct Drawable;
struct GlContext;

void G3InstallPixelProcs(GlContext& ctx);
void G3InstallDrawablePixelProcs(Drawable& drawable);

}  // namespace zrv::gl
