/*
 * Fills the immediate dispatch table and the hooks around it, either with the layer's own entries
 * or with the software pipeline's. Both ways begin with G4InstallStateHooks and then change single
 * hooks, so that call has to stay first. The layer's way ends by making the table current, unless
 * a display list is being compiled.
 */
#include "opengl/layers/g4/validate/dispatch.h"

#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/transform/color.h"
#include "opengl/core/transform/entries.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/attribute_entries.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/common/software_dispatch.h"
#include "opengl/layers/g4/draw/arrays.h"
#include "opengl/layers/g4/draw/attributes.h"
#include "opengl/layers/g4/draw/immediate.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/state/attach.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/validate/slots.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/picker_slots.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

void HandOver(GlContext& ctx) {
  // While a list is compiled the current table is left alone. The change word is cleared in either
  // case.
  if (ctx.validation->ListCompileMode == 0) IcdSetDispatchTable(ctx, *ctx.immediate);
  ctx.immediate->dispatchChangeWord = 0;
}

void WriteLayerEntries(DispatchTable& table) {
  // The core's current-value entries first; the layer's own take the slots that it has.
  CoreInstallCurrentEntries(table);
  InstallMaterialEntries(table);
  InstallFogCoordEntries(table);
  // plainBeginEntry gets the same function, so both slots have to change together.
  table.glBegin = table.plainBeginEntry = G4Begin;
  table.glEnd = G4End;
  G4InstallVertexEntries(table);
  G4InstallColorEntries(table);
  G4InstallSecondaryColorEntries(table);
  G4InstallNormalEntries(table);
  G4InstallMultiTexCoordEntries(table);
  G4InstallWeightEntries(table);
  G4InstallVertexStreamEntries(table);
  table.glDrawArrays = table.glDrawArraysEXT = G4DrawArrays;
  table.glDrawElements = G4DrawElements;
  table.glDrawRangeElements = HwDrawRangeElements;
  table.glMultiDrawArraysEXT = CoreMultiDrawArraysEXT;
  table.glMultiDrawElementsEXT = CoreMultiDrawElementsEXT;
  table.glArrayElement = table.glArrayElementEXT = CoreArrayElement;
}

}  // namespace

void G4InstallImmediateDispatch(GlContext& ctx) {
  G4InstallStateHooks(ctx);
  // G4InstallStateHooks does not set this hook, and the software way clears it, so it is written
  // here each time.
  ctx.hooks->UpdateClipPlanes = G4UpdateClipPlanes;
  DispatchTable& table = *ctx.immediate;
  // A table marked kDispatchHandOver already has its entries; only the hooks are renewed before it
  // is handed over.
  if (table.dispatchChangeWord != kDispatchHandOver) {
    WriteLayerEntries(table);
    // While a vertex program or shader is in force, its coordinates are stored under the lock.
    if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) G4InstallShaderMultiTexCoordEntries(table);
    ctx.validation->ValidateProc = G4ValidateState;
    ctx.vertexProcs->LeaveHardwarePrimitive = G4LeaveHardwarePrimitive;
    ctx.layerValidation->SelectRenderProcs = CoreEmptyProc;
    ctx.pickers->PickVertexProcs = CoreEmptyProc;
  }
  HandOver(ctx);
}

void G4InstallSoftwareDispatch(GlContext& ctx) {
  G4InstallStateHooks(ctx);
  LayerStateHooks& hooks = *ctx.hooks;
  // G4InstallStateHooks may have chosen the hooks for vertex programs. The software pipeline
  // transforms on the processor, so these two return to the plain versions and the hooks below are
  // emptied.
  hooks.UpdateTclLighting = G4SelectPixelProgram;
  hooks.UpdateFogStateTcl = G4UpdateFog;
  hooks.FlushTclState = hooks.EmitCurrentAttributes = hooks.UpdateVertexBlendState = nullptr;
  hooks.UpdateVertexShaderState = hooks.UpdateMaterialState = hooks.UpdateClipPlanes = nullptr;
  hooks.UpdateCurvettaState = nullptr;
  HwInstallSoftwarePipeline(ctx);
  DispatchTable& table = *ctx.immediate;
  // Written after HwInstallSoftwarePipeline, so that the layer's own software draws are the ones
  // that stand.
  table.glDrawArrays = table.glDrawArraysEXT = G4SoftwareDrawArrays;
  table.glDrawElements = G4SoftwareDrawElements;
  table.glDrawRangeElements = G4SoftwareDrawRangeElements;
  // The layer's colour entries stored the colours without passing them on.
  ctx.vertexProcs->ColorProc(ctx);
  CoreUpdateVertexColor(ctx);
  CoreUpdateVertexSecondaryColor(ctx);
}

}  // namespace zrv::gl
