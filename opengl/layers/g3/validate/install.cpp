/*
 * Hooks the layer's path selection and validation into the context's slots, starts the context on
 * the software path, and later frees the emulation variants and ramps.
 */
#include "opengl/layers/g3/validate/install.h"

#include "opengl/context/context.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/validate/dispatch.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/raster_path.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {

void G3InstallValidationProcs(GlContext& ctx) {
  g3::PathRecords& paths = *G3(ctx).paths;
  G3ResetCurvettaProgramState(ctx);
  G3InstallRasterPathProcs(ctx);
  ctx.layerValidation->SelectTransformPath = G3SelectTransformPath;
  ctx.layerVertices->SetPrimitiveModeState = G3SetPrimitiveModeState;
  ctx.layerValidation->ValidatePixelShader = G3ValidatePixelShader;
  // Does its work only when the vertex output words changed or a vertex program reselect is
  // pending.
  ctx.layerValidation->ResetHardwareState = G3ResetHardwareState;
  ctx.layerValidation->SelectRenderProcs = G3SelectRenderProcs;
  // Chosen once from the flag; G3SelectTransformPath clears flag and slot together when it falls
  // back to software.
  ctx.layerValidation->InstallImmediateDispatch =
      paths.vertexBufferPathActive ? G3InstallImmediateDispatch : G3InstallTclImmediateDispatch;

  // The context starts in software; the first validation finds whether the vertex engine can take over.
  ctx.path->SoftwareTransformActive = true;
  ctx.immediate->dispatchChangeWord = kDispatchHandOver;
  // Must agree with SoftwareTransformActive, under which G3SelectTransformPath itself refreshes
  // the raster path and texture readiness before trying the engine.
  G3InstallSoftwareDispatch(ctx);
  ctx.validation->ValidateProc = G3ValidateSoftwareState;
}

// Leaves the installed procs in their slots.
void G3ReleaseValidationRecords(GlContext& ctx) {
  G3FreePrimitiveEmulationVariants(ctx);
  G3FreeCurvettaRamps(ctx);
}

}  // namespace zrv::gl
