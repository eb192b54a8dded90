/*
 * Stores this generation's functions in the slots and hooks of a context; apart from choosing
 * between a few of them by the settings and the colour mode, it computes nothing. The general
 * state hooks are assigned as a whole, and the hooks that depend on who transforms vertices are
 * then laid over them. Those few can be exchanged again later without touching the others, which
 * is how the dispatch code changes paths.
 */
#include "opengl/layers/g1/validate/slots.h"

#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/generic_procs.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/occlusion.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/path_hooks.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/texture_procs.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g1/pixel/pixels.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/layers/g1/state.h"
#include "opengl/layers/g1/state/attach.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/state/hooks.h"
#include "opengl/layers/g1/state/tcl.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/raster_path_settings.h"

namespace zrv::gl {
namespace {

// These slots emit or update register state. Emission of the full state, the dirty part and the
// part for each draw have separate slots, so a caller picks how much is sent.
void InstallStateProcs(GlContext& ctx) {
  ctx.layer->GetRendererString = G1GetRendererString;
  ctx.layer->FlushRenderCaches = G1FlushRenderCaches;
  ctx.layerValidation->EmitFullState = G1EmitFullState;
  ctx.layerValidation->EmitDirtyState = G1EmitDirtyState;
  ctx.layerValidation->EmitPerDrawState = G1EmitPerDrawState;
  ctx.layerValidation->EmitTextureUnitControl = G1EmitTextureUnitControl;
  ctx.layerValidation->UpdateDrawSurface = G1UpdateDrawSurface;
  ctx.layerValidation->UpdateBlendControl = G1UpdateBlendControl;
  ctx.layerVertices->SetLineStippleMode = G1SetLineStippleMode;
}

void InstallSurfaceProcs(GlContext& ctx) {
  ctx.layerSurfaces->FillBufferRect = G1FillBufferRect;
  ctx.layerSurfaces->Clear = G1Clear;
  ctx.layerSurfaces->ClearWithQuad = G1ClearWithQuad;
  ctx.layerSurfaces->DrawScreenQuad = G1DrawScreenQuad;
  // An empty procedure rather than a null slot, so it can be called without a test.
  ctx.layerSurfaces->InvalidateFastDepthClear = HwEmptyProc;
  ctx.layerSurfaces->EmitBlitSetup = G1EmitBlit;
  ctx.layerSurfaces->EmitSurfaceCopy = G1EmitSurfaceCopy;
  // One function serves drawing and reading, so both see the same address for a pixel.
  ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress = G1GetPixelAddress;
  // Stencil values are found through the depth address function, so a change to its layout affects
  // both.
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G1GetDepthAddress;
}

// The engine's pixel rectangles, the glReadPixels path and the bitmap procedures.
void InstallPixelProcs(GlContext& ctx) {
  ctx.layerSurfaces->DrawPixels = G1DrawPixels;
  ctx.layerSurfaces->DrawTexturedRect = G1DrawTexturedRect;
  ctx.layerSurfaces->CopyPixels = G1CopyPixels;
  // Both alternatives fill the same slot, so glReadPixels has a procedure whatever the setting.
  ctx.layerSurfaces->ReadPixels = ctx.rasterPathSettings->pinnedReadPixels ? G1ReadPixels : G1ReadPixelsRgba;
  ctx.layerSurfaces->GetPreferredPixelFormat = G2GetPreferredPixelFormat;
  // GL defines accumulation for RGBA modes only, so a colour index context keeps what the slot
  // held.
  if (ctx.colorModeFormat->rgba) ctx.layerSurfaces->AccumulateRect = G1AccumulateRect;
  // Returning here leaves the three slots below as they were. G1PickTriangleProcs copies two of
  // them into the active bitmap slots, so this choice also decides who draws bitmaps later.
  if (ctx.rasterPathSettings->forceSoftware || ctx.rasterPathSettings->softwareBitmaps) return;
  ctx.layerSurfaces->DrawImageRect = G1DrawImageRect;
  ctx.commandProcs->RasterizeBitmap = G1RasterizeBitmap;
  ctx.commandProcs->DrawBitmap = G1DrawBitmap;
}

}  // namespace

void G1InstallLifetimeProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.InitContext = G1InitContext;
  slots.DiscardCaches = HwFreeSmoothPointTexture;
  // The template argument must be the type of the layer's state block, since it determines how the
  // block is destroyed.
  slots.DestroyContext = DestroyLayerState<G1State>;
}

// Space, replacement and release of the command buffer go together with the patch list here, so a
// change to how one is laid out has to be followed through the whole set.
void G1InstallAttachProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.AllocateCommandBuffer = G1AllocateCommandBuffer;
  slots.ReallocateCommandBuffer = G1ReallocateCommandBuffer;
  slots.ReleaseCommandBuffer = HwDiscardCommandBuffer;
  slots.ReserveCommandSpace = HwEnsureCommandBufferSpace;
  slots.ResetPatchList = G1ResetPatchList;
  slots.ApplyPatchList = G1ApplyPatchList;
}

void G1InstallInitProcs(GlContext& ctx) {
  G1InstallStateHooks(ctx);
  InstallStateProcs(ctx);
  InstallSurfaceProcs(ctx);
  InstallTextureProcs(ctx);
  InstallPixelProcs(ctx);
  HwInstallOcclusionProcs(ctx);
  // Stored after InstallTextureProcs, so this choice stands whatever that puts in the slot.
  ctx.layerTextures->UpdateObjectBuffer = G2UpdateObjectBuffer;
}

// Assigning the whole structure resets each hook that is not named, the transform ones included.
// Installing the path's hooks before this would lose them.
void G1InstallStateHooks(GlContext& ctx) {
  *ctx.hooks = {
      .UpdateLineState = G1UpdateLineState,
      .UpdatePolygonState = G1UpdatePolygonState,
      .UpdatePointState = HwEmptyProc,
      .UpdateTextureState = G1UpdateTextureState,
      .UpdateDrawBuffer = G1UpdateDrawBuffer,
      .UpdateDepthState = G1UpdateDepthState,
      .UpdateScissor = G1UpdateScissor,
      .UpdateBlendState = G1UpdateBlendState,
      .UpdateAlphaTest = G1UpdateAlphaTest,
      .UpdateStencilState = G1UpdateStencilState,
      .UpdateColorMask = G1UpdateColorMask,
      .UpdateRenderTarget = G1UpdateRenderTarget,
  };
  // A context that starts on the hardware transform path installs the other set along with its entries.
  G1InstallNonTclStateHooks(ctx);
}

// Used when the engine transforms: fog, lighting and culling go to the versions for that path, and
// the flush, vertex blend and clip plane hooks are filled as well.
void G1InstallTclStateHooks(GlContext& ctx) {
  static constexpr TransformPathHooks kHardwareTransform{
      .FlushTclState = G1FlushTclState,
      .UpdateFogStateTcl = G1UpdateFogStateTcl,
      .UpdateTclLighting = G1UpdateLightingStateTcl,
      .UpdateCullStateTcl = G1UpdateCullStateTcl,
      .UpdateVertexBlendState = G1UpdateVertexBlendState,
      .UpdateClipPlanes = G1UpdateClipPlanes,
  };
  HwInstallPathHooks(*ctx.hooks, kHardwareTransform);
}

// Names only three hooks. The flush, vertex blend and clip plane members keep their defaults,
// since on this path the processor does that work before the engine sees a vertex.
void G1InstallNonTclStateHooks(GlContext& ctx) {
  static constexpr TransformPathHooks kSoftwareTransform{
      .UpdateFogStateTcl = G1UpdateFogState,
      .UpdateTclLighting = G1UpdateLightingState,
      .UpdateCullStateTcl = G1UpdateCullState,
  };
  HwInstallPathHooks(*ctx.hooks, kSoftwareTransform);
}

}  // namespace zrv::gl
