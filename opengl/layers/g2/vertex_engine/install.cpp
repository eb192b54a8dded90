/*
 * Connects the vertex engine's compiler, constant storage and interpreter to the slots through
 * which the shared shader code works. The procedures lie in two blocks of the context, the
 * shader's own and the geometry program's, and both are filled by one call.
 */
#include "opengl/layers/g2/vertex_engine/install.h"

#include "opengl/context/context.h"
#include "opengl/layers/g2/vertex_engine/compile.h"
#include "opengl/layers/g2/vertex_engine/engine_memory.h"
#include "opengl/layers/g2/vertex_engine/engine_state.h"
#include "opengl/layers/g2/vertex_engine/interpreter.h"
#include "opengl/layers/g2/vertex_engine/recorded_optimize.h"
#include "opengl/layers/g2/vertex_engine/software_inputs.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {
namespace {

// The slot returns nothing, so this wrapper turns a failed set-up of the limits into a GL error
// that the application can ask for.
void InitLimits(GlContext& ctx) {
  if (!G2InitVertexShaderLimits(ctx)) IcdSetGlError(GL_OUT_OF_MEMORY);
}

}  // namespace

void G2InstallVertexShaderProcs(GlContext& ctx) {
  // The whole table is replaced, so a procedure not named here falls back to its default instead
  // of keeping an earlier value.
  ctx.vertexShader->procs = {.InitVertexShaderLimits = InitLimits,
                             .VsFree = G2FreeVertexShaderMemory,
                             .VsAllocCompiled = G2VsAllocCompiled,
                             .VsFreeCompiled = G2VsFreeCompiled,
                             .OptimizeVertexShader = G2OptimizeVertexShader,
                             .CompileVertexShader = G2TranslateVertexShader,
                             .VsOptimize = G2VsOptimize,
                             .VsMarkDirty = G2VsMarkDirty,
                             .VsSetVariant1 = G2StoreInvariantValue1,
                             .VsSetVariant4 = G2StoreInvariantValue4,
                             .VsSetVariant16 = G2StoreInvariantValue16,
                             .VsSetConstant1 = G2EmitVariantValue1,
                             .VsSetConstant4 = G2EmitVariantValue4,
                             .VsSetConstant16 = G2EmitVariantValue16,
                             .VsShadeVertex = G2VsShadeVertex};
  // These two prepare the inputs that VsShadeVertex reads when it runs a shader on the processor.
  ctx.geometry->program.VsSetupVariantArrays = G2VsSetupVariantArrays;
  ctx.geometry->program.VsGatherVertexInputs = G2VsGatherVertexInputs;
}

}  // namespace zrv::gl
