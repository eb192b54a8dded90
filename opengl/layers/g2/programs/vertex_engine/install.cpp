/*
 * Fills a context's tables of vertex shader procedures, so that the front end reaches this back
 * end through function pointers. The general slots are assigned first, then the six slots that
 * take values are pointed at the engine's versions. Those six can be switched to the processor's
 * versions and back without touching the rest. The context's shader and geometry state must
 * already exist, since both are written through.
 */
#include "opengl/layers/g2/programs/vertex_engine/install.h"

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/g2/programs/vertex_engine/compile.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/programs/vertex_engine/engine_state.h"
#include "opengl/layers/g2/programs/vertex_engine/interpreter.h"
#include "opengl/layers/g2/programs/vertex_engine/recorded_optimize.h"
#include "opengl/layers/g2/programs/vertex_engine/software_inputs.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

// Passes no result back, so a failure surfaces only as a GL error.
void InitLimits(GlContext& ctx) {
  if (!G2InitVertexShaderLimits(ctx)) IcdSetGlError(GL_OUT_OF_MEMORY);
}

}  // namespace

void G2InstallVertexShaderProcs(GlContext& ctx) {
  ctx.vertexShader->procs = {.InitVertexShaderLimits = InitLimits,
                             .VsFree = G2FreeVertexShaderMemory,
                             .VsAllocCompiled = G2VsAllocCompiled,
                             .VsFreeCompiled = G2VsFreeCompiled,
                             .VsFreeLeavingCompiled = G2VsFreeLeavingCompiled,
                             .OptimizeVertexShader = G2OptimizeVertexShader,
                             .CompileVertexShader = G2TranslateVertexShader,
                             .VsOptimize = G2VsOptimize,
                             .VsMarkDirty = G2VsMarkDirty,
                             .VsShadeVertex = G2VsShadeVertex};
  // Must follow the assignment of the table above, which replaces it whole and would reset these
  // slots. A new context starts with the engine's versions.
  G2InstallVertexShaderValueProcs(ctx, true);
  ctx.geometry->program.VsSetupVariantArrays = G2VsSetupVariantArrays;
  ctx.geometry->program.VsGatherVertexInputs = G2VsGatherVertexInputs;
}

void G2InstallVertexShaderValueProcs(GlContext& ctx, bool onEngine) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  procs.VsSetVariant1 = onEngine ? G2StoreInvariantValue1 : G2IgnoreVertexShaderValue;
  procs.VsSetVariant4 = onEngine ? G2StoreInvariantValue4 : G2IgnoreVertexShaderValue;
  procs.VsSetVariant16 = onEngine ? G2StoreInvariantValue16 : G2IgnoreVertexShaderValue;
  procs.VsSetConstant1 = onEngine ? G2EmitVariantValue1 : G2StoreVariantValue1;
  procs.VsSetConstant4 = onEngine ? G2EmitVariantValue4 : G2StoreVariantValue4;
  procs.VsSetConstant16 = onEngine ? G2EmitVariantValue16 : G2StoreVariantValue16;
}

}  // namespace zrv::gl
