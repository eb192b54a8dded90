/*
 * Fills a context's procedure slots and state hooks with this layer's functions, so that the rest
 * of the driver reaches the layer through pointers. Attaching puts in the command buffer's
 * procedures and the InitContext slot; initialisation fills the drawing, texture and pixel slots
 * and the hooks. Driver capabilities and the context's settings decide between alternatives, and
 * FastTclEnabled picks both the transform row and the open-primitive slots. The settings are read
 * when an installer runs, so changing one later has no effect here until that installer runs
 * again.
 */
#include "opengl/layers/g2/validate/slots.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/driver.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/generic_procs.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/occlusion.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/path_hooks.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/staging.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_drawing.h"
#include "opengl/layers/common/texture_procs.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g2/draw/array_draw_state.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/material_entries.h"
#include "opengl/layers/g2/draw/staged_batch.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/lists/constant_ring.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/pixel/accumulation.h"
#include "opengl/layers/g2/pixel/bitmaps.h"
#include "opengl/layers/g2/pixel/buffer_fill.h"
#include "opengl/layers/g2/pixel/clear.h"
#include "opengl/layers/g2/pixel/pixels.h"
#include "opengl/layers/g2/programs/fragment_shader.h"
#include "opengl/layers/g2/programs/vertex_engine/install.h"
#include "opengl/layers/g2/state/attach.h"
#include "opengl/layers/g2/state/clip_planes.h"
#include "opengl/layers/g2/state/emit.h"
#include "opengl/layers/g2/state/hooks.h"
#include "opengl/layers/g2/state/tcl_emit.h"
#include "opengl/layers/g2/state/tcl_lighting.h"
#include "opengl/layers/g2/state/tcl_state.h"
#include "opengl/layers/g2/state/tcl_transform.h"
#include "opengl/layers/g2/surface/ring_blit.h"
#include "opengl/layers/g2/surface/surface_copies.h"
#include "opengl/layers/g2/surface/tiled_copy.h"
#include "opengl/layers/g2/texture/texture_units.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/layers/g2/validate/raster_path.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/context_strings.h"
#include "opengl/state/array_device_formats.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/component_types.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/material_record.h"
#include "opengl/state/point_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

// The engine reads only from 32-bit buffers. When the driver's options give the pixel paths to the first
// generation's procedures, a setting says whether it may write into the application's memory.
void InstallPixelRectangles(GlContext& ctx) {
  // These two slots are the same with or without the capability. The branch below writes the other
  // two on both sides, so a second run leaves no stale choice behind.
  ctx.layerSurfaces->DrawTexturedRect = G2DrawTexturedRect;
  ctx.layerSurfaces->CopyPixels = G2CopyPixels;
  if (!HasCapability(kCapsGenericPixelPaths)) {
    ctx.layerSurfaces->DrawPixels = G2DrawPixels;
    ctx.layerSurfaces->ReadPixels = G2ReadPixelsGeneric;
  } else {
    ctx.layerSurfaces->DrawPixels = G2DrawPixelsThroughSurface;
    // The setting counts in this branch alone; without kCapsGenericPixelPaths it is not looked at.
    ctx.layerSurfaces->ReadPixels = ctx.rasterPathSettings->pinnedReadPixels ? G2ReadPixels : G2ReadPixelsRgba;
  }
}

// The slots are spread over several blocks of the context, which must all exist by now. The plain
// assignments do not depend on each other, but the helpers called among them fill slots as well,
// so their place in the order matters.
void InstallLayerProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.GetRendererString = G2GetRendererString;
  ctx.layerValidation->EmitFullState = G2EmitFullState;
  ctx.layerValidation->UpdateBlendControl = G2UpdateBlendControl;
  ctx.layerValidation->EmitTextureUnitControl = G2EmitTextureUnitControl;
  ctx.layerValidation->EmitDirtyState = G2EmitDirtyState;
  ctx.layerPrograms->CompileFragmentShader = G2CompileFragmentShader;
  ctx.layerValidation->UpdateDrawSurface = G2UpdateDrawSurface;
  ctx.layerValidation->ComputeTclVertexFormat = G2ComputeTclVertexFormat;
  ctx.layerVertices->SyncCurrentAttributes = G2SyncCurrentAttributes;
  ctx.layerVertices->EmitArrayDrawState = G2EmitArrayDrawState;
  ctx.layerVertices->BindArrayMemory = CoreBindArrayMemory;
  // Patch lists use the first generation's procedures, as do pixel addresses and the blit setup
  // below. A change to those functions therefore reaches this layer too.
  slots.ResetPatchList = G1ResetPatchList;
  slots.ApplyPatchList = G1ApplyPatchList;
  ctx.layerSurfaces->FillBufferRect = G2FillBufferRect;
  ctx.layerSurfaces->EmitSurfaceCopy = G2EmitSurfaceCopy;
  ctx.layerSurfaces->GetPreferredPixelFormat = G2GetPreferredPixelFormat;
  ctx.layerSurfaces->Clear = G2Clear;
  ctx.layerSurfaces->ClearWithQuad = G2ClearWithQuad;
  ctx.layerSurfaces->DrawScreenQuad = G2DrawScreenQuad;
  ctx.layerSurfaces->InvalidateFastDepthClear = G2InvalidateFastDepthClear;
  // Drawing and reading find a colour pixel through the same procedure.
  ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress = G1GetPixelAddress;
  // Depth and stencil share one address procedure as well, so a change made for one of them
  // changes the other.
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G2GetDepthAddress;
  ctx.layerSurfaces->EmitBlitSetup = G1EmitBlit;
  ctx.layerTextures->UpdateObjectBuffer = G2UpdateObjectBuffer;
  ctx.layerValidation->ChooseRasterPath = G2ChooseRasterPath;
  InstallTextureProcs(ctx);
  // Set after InstallTextureProcs, so that this layer's own form stands whatever the shared
  // installer puts into the slot.
  ctx.layerTextures->GenerateMipmaps = G2GenerateMipmaps;
  ctx.layerValidation->SelectPrimitivePaths = G2SelectPrimitivePaths;
  InstallPixelRectangles(ctx);
  HwInstallOcclusionProcs(ctx);
  // An open primitive can be cancelled and resumed by these procedures only with the fast
  // transform path.
  if (ctx.vertexPathSettings->FastTclEnabled) {
    slots.CancelOpenPrimitive = G2CancelOpenPrimitive;
    slots.ResumeOpenPrimitive = G2ResumeOpenPrimitive;
  } else {
    // Both slots are emptied rather than left alone, so an earlier choice cannot survive. A caller
    // has to test them before calling.
    slots.CancelOpenPrimitive = slots.ResumeOpenPrimitive = nullptr;
  }
}

// Bitmaps go to the engine in blocks of 32 rows, while it can draw them, unless a setting keeps them on the processor.
void InstallBitmapProcs(GlContext& ctx) {
  // Returning here leaves the three slots as they were; it does not clear them. Whatever was
  // installed before keeps serving bitmaps, and either setting is enough for that.
  if (ctx.rasterPathSettings->forceSoftware || ctx.rasterPathSettings->softwareBitmaps) return;
  ctx.layerSurfaces->DrawImageRect = G2DrawImageRect;
  ctx.commandProcs->RasterizeBitmap = G2RasterizeBitmap;
  ctx.commandProcs->DrawBitmap = G2DrawBitmap;
}

}  // namespace

// Allocation and reallocation of the command buffer are the layer's own, while release and the
// check for space are the common hardware procedures. The four work on the same buffer, so they
// have to agree on how it is kept.
void G2InstallAttachProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.DiscardCaches = G2DiscardCaches;
  ctx.layerValidation->EmitPerDrawState = G2EmitPerDrawState;
  slots.AllocateCommandBuffer = G2AllocateCommandBuffer;
  slots.ReallocateCommandBuffer = G2ReallocateCommandBuffer;
  slots.ReleaseCommandBuffer = HwDiscardCommandBuffer;
  slots.ReserveCommandSpace = HwEnsureCommandBufferSpace;
  // This goes in at attach because the slot has to be filled before a context can be initialised
  // through it.
  slots.InitContext = G2InitContext;
  slots.MemoryBlitCallback = G2MemoryBlitCallback;
}

// The hooks that both paths share; the transform path's row follows.
void G2InstallStateHooks(GlContext& ctx) {
  *ctx.hooks = {
      .UpdateLineState = G2UpdateLineState,
      .UpdatePolygonState = G2UpdatePolygonState,
      .UpdatePointState = G2UpdatePointState,
      .UpdateTextureState = G2UpdateTextureState,
      .UpdateDrawBuffer = G2UpdateRenderTarget,
      .UpdateDepthState = G2UpdateDepthState,
      .UpdateScissor = G2UpdateScissor,
      .UpdateBlendState = G2UpdateBlendState,
      .UpdateAlphaTest = G2UpdateAlphaTest,
      .UpdateStencilState = G2UpdateStencilState,
      .UpdateColorMask = G2UpdateColorMask,
      .UpdateRenderTarget = G2UpdateRenderTarget,
  };
  // The assignment above replaces the whole hook block, and members that it does not name fall
  // back to their defaults. The transform row therefore has to come after it; installed first, it
  // would be wiped out. Calling this function again also drops hooks that others have added since.
  if (ctx.vertexPathSettings->FastTclEnabled) {
    G2InstallTclStateHooks(ctx);
  } else {
    G2InstallNonTclStateHooks(ctx);
  }
}

// The vertex shaders' hook of the engine's row comes with its own procedures.
void G2InstallTclStateHooks(GlContext& ctx) {
  // The row is a constant shared by all contexts; installing it changes the hooks of the given
  // context alone. The fog, lighting and cull hooks are named in the software row too, so
  // switching paths replaces them.
  static constexpr TransformPathHooks kHardwareTransform{
      .FlushTclState = G2FlushTclState,
      .UpdateFogStateTcl = G2UpdateFogStateTcl,
      .UpdateTclLighting = G2UpdateTclLighting,
      .UpdateCullStateTcl = G2UpdateCullStateTcl,
      .UpdateVertexBlendState = G2UpdateVertexBlendState,
      .UpdateMaterialState = G2UpdateMaterialState,
      .UpdateClipPlanes = G2UpdateClipPlanes,
      .UpdateCurvettaState = G2UpdateCurvettaState,
      .EmitCurrentAttributes = G2EmitCurrentAttributes,
  };
  HwInstallPathHooks(*ctx.hooks, kHardwareTransform);
}

// Can be called to move a context off the vertex engine, since it touches the transform hooks
// without rebuilding the shared ones.
void G2InstallNonTclStateHooks(GlContext& ctx) {
  // Three hooks have a software form. The members left out, such as FlushTclState and
  // UpdateClipPlanes, keep the row's default values, and HwInstallPathHooks settles what becomes
  // of their hooks.
  static constexpr TransformPathHooks kSoftwareTransform{
      .UpdateFogStateTcl = G2UpdateFogState,
      .UpdateTclLighting = G2UpdateLightingState,
      .UpdateCullStateTcl = G2UpdateCullState,
  };
  HwInstallPathHooks(*ctx.hooks, kSoftwareTransform);
}

// The bitmap slots follow the general ones, so that the engine's forms, where the settings allow
// them, are the last written by these two steps. The accumulation and list replay slots are filled
// by installers of their own.
void G2InstallInitProcs(GlContext& ctx) {
  InstallLayerProcs(ctx);
  InstallBitmapProcs(ctx);
  G2InstallAccumProcs(ctx);
  G2InstallListReplay(ctx);
}

// The slots are filled before VetchInit runs, so the recorder starts with its dispatch, stream
// break and attribute procedures in place. Keep that order when adding a slot.
void G2JoinVetch(GlContext& ctx) {
  ctx.layerLists->InstallVetchDispatch = VetchFillDispatchTable;
  ctx.layerLists->VetchBreakStream = G2VetchBreakStream;
  ctx.layerLists->VetchSettleAttributes = VetchSettleAttributes;
  VetchInit(ctx);
}

}  // namespace zrv::gl
