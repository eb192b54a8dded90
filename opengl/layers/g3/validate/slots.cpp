#include "opengl/layers/g3/validate/slots.h"
#include "opengl/layers/g3/vetch/entries.h"

#include "opengl/base/empty_proc.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/software_shading.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/draw/stream_layout.h"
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
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/dispatch.h"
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

namespace zrv::gl {
namespace {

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
  G3(ctx).paths->vertexShadersOnEngine = true;
}

// While no register group writes the drawable's surfaces into a buffer, the buffer holds only the copies, fills and
// pixel rectangles, which name the surfaces that they draw into: it may run as soon as the drawable has them.
void UseOwnSurfacesOfCopies(GlContext& ctx) { ctx.commands->DrawSurfaceValid = true; }

}  // namespace

void G3JoinLayerParts(GlContext& ctx) {
  // With the array draws the engine can be fed everything: from here on it transforms and lights.
  G3(ctx).paths->drawEntries = &G3VetchDrawEntries();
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
  // Fixed-function state runs as generated programs; vertices that the processor transformed pass through one.
  G3InstallFixedFunctionProgramProcs(ctx);
  if (ctx.layerValidation->UpdateDrawSurface == nullptr ||
      ctx.layerValidation->UpdateDrawSurface == CoreEmptyProc<GlContext&>) {
    ctx.layerValidation->UpdateDrawSurface = UseOwnSurfacesOfCopies;
  }
  G3InstallOcclusionProcs(ctx);
  G3AllocatePixelMapSurface(ctx);
  ctx.hooks->UpdatePixelState = G3UpdatePixelState;
  ctx.hooks->UpdateMultisampleState = G3UpdateMultisampleState;
  ctx.hooks->UpdateSwapState = G3UpdateSwapState;
  ctx.layerSurfaces->ResolveAntialiasBuffer = G3ResolveAntialiasBuffer;
  // Only the engine's transform replays recorded frames.
  if (ctx.vertexPathSettings->FastTclEnabled) G3JoinVetch(ctx);
}

}  // namespace zrv::gl
