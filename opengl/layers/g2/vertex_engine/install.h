// Gives a second-generation context the vertex engine's back end for vertex shaders and vertex programs.
#pragma once

namespace zrv::gl {

struct GlContext;

// Before the context's shader table is made.
void G2InstallVertexShaderProcs(GlContext& ctx);

}  // namespace zrv::gl
