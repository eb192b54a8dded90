// The limits of the programs that the vertex engine and the pixel shaders run, alike on every board whose engine
// runs vertex programs and whose pixel shaders run fragment programs.
#pragma once

namespace zrv::gl {

struct GlContext;

// The SetVertexProgramNativeLimits slot of the vertex-shader procedures: the native limits of vertex programs.
void HwSetVertexProgramNativeLimits(GlContext& ctx);

// The SetFragmentProgramLimits slot: the limits of fragment programs, those of the text and the native ones.
void HwSetFragmentProgramLimits(GlContext& ctx);

}  // namespace zrv::gl
