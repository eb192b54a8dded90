// The vertex engine's lighting: its control words, the lights' constants, and the Curvetta tessellation words.
#pragma once

namespace zrv::gl {

struct GlContext;

// The hooks of the same names. The lighting hook ends with the software path's form.
void G2UpdateTclLighting(GlContext& ctx);
void G2UpdateCurvettaState(GlContext& ctx);

// Before a draw: the eye vector and the vectors of the lights at infinity, which follow the matrices.
void G2EmitLightVectors(GlContext& ctx);

// After a new stream, from the kept values.
void G2EmitLightingConstants(GlContext& ctx);
void G2EmitCurvettaConstants(GlContext& ctx);

}  // namespace zrv::gl
