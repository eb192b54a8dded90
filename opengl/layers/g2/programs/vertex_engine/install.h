// Gives a second-generation context the vertex engine's back end for vertex shaders and vertex programs.
#pragma once

namespace zrv::gl {

struct GlContext;

// Before the context's shader table is made.
void G2InstallVertexShaderProcs(GlContext& ctx);

// The procedures that take the values the front end is given. On the engine, invariants and local constants go into
// the constant image and variants into the stream. On the processor, variants go into the inputs of the shader that
// it runs, and the rest is ignored: each primitive loads the image afresh from the symbols.
void G2InstallVertexShaderValueProcs(GlContext& ctx, bool onEngine);

}  // namespace zrv::gl
