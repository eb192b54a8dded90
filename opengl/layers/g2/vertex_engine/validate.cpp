#include "opengl/layers/g2/vertex_engine/validate.h"

#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/state/validate.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/draw/paths.h"
#include "opengl/layers/g2/emit.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/tcl_transform.h"
#include "opengl/layers/g2/vertex_engine/array_formats.h"
#include "opengl/layers/g2/vertex_engine/engine_state.h"
#include "opengl/state/enable_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

void LeaveShaderMode(GlContext& ctx) {
  G2LeaveVertexShaderMode(ctx);
  if (ctx.layer->SetupArrayFormats == G2SetupVertexShaderArrayFormats)
    ctx.layer->SetupArrayFormats = G2SetupArrayFormats;
  ctx.validation->ValidateProc = G2ValidateState;
  CallIfSet(ctx.layer->InstallImmediateDispatch, ctx);
  G2ValidateState(ctx);
}

}  // namespace

void G2ValidateVertexShaderState(GlContext& ctx) {
  ValidationState& validation = *ctx.validation;
  if (!ctx.enables->Has(Enable2::kVertexShading)) return LeaveShaderMode(ctx);
  HwFlushUnusableStream(ctx);
  CoreValidateMatrices(ctx);
  if (G2SelectTransformPath(ctx)) return G2SwitchToSoftwareTransform(ctx);
  ctx.path->SoftwareRasterPath = false;
  const bool full = validation.DirtyB.Has(DIRTY_FULL);
  G2ValidateSoftwareSide(ctx);
  CoreRunStateHooks(ctx);
  CallIfSet(ctx.layer->ComputeTclVertexFormat, ctx);
  CallIfSet(ctx.layer->UpdateBlendControl, ctx);
  G2EmitDirtyState(ctx);
  // Last: the fixed functions' hooks keep their constants in the memory that holds the program and its constants,
  // and their block of the engine's registers carries other routing.
  if (const HardwareLock lock(ctx.SharesObjects); lock) G2UpdateVertexShaderState(ctx);
  G2SelectPrimitiveProcs(ctx);
  // The inputs of the program may have moved with the shader as well as with the arrays. A layout the register fast
  // path cannot send goes through the immediate entries, whose values reach the program's inputs too.
  if (ctx.layer->SetupArrayFormats == G2SetupArrayFormats)
    ctx.layer->SetupArrayFormats = G2SetupVertexShaderArrayFormats;
  CallIfSet(ctx.layer->SetupArrayFormats, ctx);
  G2(ctx).fastPathFormat = G2SelectShaderArrayFastPath(ctx);
  full ? CoreFinishValidation(ctx) : CoreClearDirtyState(ctx);
}

}  // namespace zrv::gl
