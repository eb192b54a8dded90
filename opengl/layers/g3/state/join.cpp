#include "opengl/layers/g3/state/join.h"

#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/draw_entries.h"
#include "opengl/layers/g3/draw/extension_draws.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/software_batches.h"
#include "opengl/layers/g3/draw/software_shading.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/vertex_emit.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/layers/g3/pixel/pixel_maps.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/occlusion.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/layers/g3/surface/sample_address.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/dispatch.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/swrast/curvetta/curvetta.h"

namespace zrv::gl {
namespace {

// The attribute, vertex and draw commands that write straight into the stream while the engine transforms.
void WriteDirectEntries(GlContext&, DispatchTable& table) {
  G3InstallDirectImmediateEntries(table);
  G3InstallDirectAttributeEntries(table);
  G3InstallMaterialEntries(table);
  G3InstallExtensionDraws(table);
  G3InstallArrayDrawEntries(table);
}

void WriteStagingEntries(GlContext&, DispatchTable& table) {
  G3InstallStagingEntries(table);
  G3InstallArrayDrawEntries(table);
}

// The material group's registers go into the stream only while the engine lights.
void InstallTclStateHooks(GlContext& ctx) { ctx.hooks->UpdateMaterialState = G3UpdateMaterialState; }
void InstallNonTclStateHooks(GlContext& ctx) { ctx.hooks->UpdateMaterialState = nullptr; }

// Shaders that the processor runs are run in the engine's own instructions, so only once the back end compiles them.
void JoinVertexShaderBackEnd(GlContext& ctx) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  if (procs.CompileVertexShader != G3CompileVertexShader) return;
  procs.VsShadeVertex = G3VsShadeVertex;
  ctx.layerValidation->BindVertexShader = G3BindVertexShader;
  procs.SetVertexProgramNativeLimits = HwSetVertexProgramNativeLimits;
  ctx.geometry->program.VsGatherVertexInputs = G3VsGatherVertexInputs;
  ctx.geometry->program.VsSetupVariantArrays = G3VsSetupVariantArrays;
  // Shaders that fit the engine run there, with their own validation and vertex streams.
  g3::PeerProcs& peers = G3(ctx).paths->peers;
  peers.validateVertexShaderState = G3ValidateVertexShaderState;
  peers.shaderModeArrayFormats = G3SetupShaderArrayFormats;
  peers.applyShaderOutputs = G3ApplyVertexShaderOutputs;
}

// Fixed-function state runs as generated programs; vertices that the processor transformed pass through one.
void JoinFixedFunctionPrograms(GlContext& ctx) {
  g3::PeerProcs& peers = G3(ctx).paths->peers;
  G3InstallFixedFunctionProgramProcs(ctx);
  peers.selectFixedFunctionProgram = G3SelectFixedFunctionVertexProgram;
  peers.fixedFunctionValidate = G3ValidateAndSelectFixedFunctionProgram;
  peers.bindPassThroughProgram = G3BindPassThroughVertexProgram;
  peers.assignVertexInputSlots = G3AssignVertexInputSlots;
}

// While no register group writes the drawable's surfaces into a buffer, the buffer holds only the copies, fills and
// pixel rectangles, which name the surfaces that they draw into: it may run as soon as the drawable has them.
void UseOwnSurfacesOfCopies(GlContext& ctx) { ctx.commands->DrawSurfaceValid = true; }

// The primitives that the processor transformed, in draw packets of the layout that the primitive paths chose.
const SwRenderTables kSoftwareBatchRows = G3SoftwareBatchRows();

void JoinChipRasteriser(g3::PeerProcs& peers) {
  peers.emitPoint = G3EmitPoint;
  peers.emitLine = G3EmitLine;
  peers.emitTriangle = G3EmitTriangle;
  peers.setupTriangle = G3SetupTriangle;
  peers.rows = &kSoftwareBatchRows;
}

}  // namespace

void G3JoinLayerParts(GlContext& ctx) {
  g3::PeerProcs& peers = G3(ctx).paths->peers;
  peers.writeDirectEntries = WriteDirectEntries;
  peers.writeStagingEntries = WriteStagingEntries;
  peers.renderRows.staging = kG3RenderProcTable.data();
  // While patches are on, each staged triangle is tessellated first and its patch drawn by the staging row.
  peers.renderRows.curvetta = CurvettaRenderRows.data();
  peers.writeFogCoordinatePacket = G3EmitVertexFogCoord;
  peers.stageFogCoordinate = G3StoreVertexFogCoord;
  peers.installTclStateHooks = InstallTclStateHooks;
  peers.installNonTclStateHooks = InstallNonTclStateHooks;
  JoinChipRasteriser(peers);
  // With the array draws the engine can be fed everything: from here on it transforms and lights.
  peers.drawEntries = &G3VetchDrawEntries();
  // Geometry nodes of lists are drawn from their copies in video memory while the engine transforms.
  peers.installListBlockProcs = G3InstallListBlockProcs;

  LayerProcSlots& slots = *ctx.layer;
  // Every flush reads the values of the entries' last packets back before the buffer that holds them goes.
  slots.ParkOpenPrimitive = G3ParkOpenPrimitive;
  ctx.layerVertices->SyncCurrentAttributes = G3SyncCurrentAttributes;
  ctx.layerVertices->BindArrayMemory = CoreBindArrayMemory;
  ctx.layerValidation->SetupArrayFormats = G3SetupArrayFormats;
  // Lists compiled before the first draw get their copies in video memory too.
  ctx.layerLists->DrawListBlock = G3DrawListBlock;
  ctx.layerVertices->ComputeVertexFog =
      G3(ctx).paths->vertexBufferPathActive ? G3StoreVertexFogCoord : G3EmitVertexFogCoord;
  G3InitVertexStaging(ctx);
  JoinVertexShaderBackEnd(ctx);
  JoinFixedFunctionPrograms(ctx);
  if (ctx.layerValidation->UpdateDrawSurface == nullptr ||
      ctx.layerValidation->UpdateDrawSurface == CoreEmptyProc<GlContext&>) {
    ctx.layerValidation->UpdateDrawSurface = UseOwnSurfacesOfCopies;
  }
  G3InstallOcclusionProcs(ctx);
  G3AllocatePixelMapSurface(ctx);
  ctx.hooks->UpdatePixelState = G3UpdatePixelState;
  ctx.hooks->UpdateMultisampleState = G3UpdateMultisampleState;
  G3(ctx).paths->peers.selectMultisampleProcs = G3SelectMultisampleProcs;
  ctx.hooks->UpdateSwapState = G3UpdateSwapState;
  ctx.layerSurfaces->ResolveAntialiasBuffer = G3ResolveAntialiasBuffer;
  // Only the engine's transform replays recorded frames.
  if (ctx.vertexPathSettings->FastTclEnabled) G3JoinVetch(ctx);
}

}  // namespace zrv::gl
