// Validation while a vertex shader or vertex program is enabled and the engine runs it.
#pragma once

namespace zrv::gl {

struct GlContext;

// The ValidateProc of the shader mode. It hands the context back to the ordinary validation once neither kind of
// program is enabled, and to the software pipeline when the engine cannot run the shader.
void G2ValidateVertexShaderState(GlContext& ctx);

}  // namespace zrv::gl
