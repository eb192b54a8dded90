// Texture-coordinate generation.
#pragma once

namespace zrv::gl {

struct GlContext;

// Brings the modelview inverse up to date when a generation mode reads eye-space normals.
void TexUpdateEyePlaneMatrix(GlContext& ctx);

}  // namespace zrv::gl
