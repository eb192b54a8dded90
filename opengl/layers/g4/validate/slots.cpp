/*
 * Connects the fourth generation's functions to the slots through which the rest of the driver
 * calls a layer. G4InstallAttachProcs fills the general slots and calls G4InstallTextureProcs for
 * the texture ones, G4InstallDrawingProcs sets up the generated vertex programs, and
 * G4InstallStateHooks fills the hooks that write state. The functions only store pointers and
 * settings in the context, apart from the setup calls they make. FastTclEnabled decides both
 * whether the shader procedures are installed and which hooks are chosen, so the two places have
 * to agree on it.
 */
#include "opengl/layers/g4/validate/slots.h"

#include "opengl/base/allocation.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/pixel/clears.h"
#include "opengl/layers/g4/pixel/textured_rects.h"
#include "opengl/layers/g4/programs/draw_programs.h"
#include "opengl/layers/g4/programs/fixed_function.h"
#include "opengl/layers/g4/programs/fragment_stage.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/shader_binding.h"
#include "opengl/layers/g4/programs/vertex_programs.h"
#include "opengl/layers/g4/state/attach.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/surface/processor_copy.h"
#include "opengl/layers/g4/texture/texture_hooks.h"
#include "opengl/layers/g4/texture/textures.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/services/context_strings.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {

// Writes through ctx.layer, ctx.layerValidation, ctx.layerPrograms and the other slot tables,
// which must all exist by now.
void G4InstallAttachProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.AllocateCommandBuffer = G4AllocateCommandBuffer;
  slots.ReallocateCommandBuffer = G4RefreshCommandBuffer;
  slots.ReleaseCommandBuffer = HwDiscardCommandBuffer;
  slots.ReserveCommandSpace = HwEnsureCommandBufferSpace;
  slots.OpenContext = G4OpenContext;
  slots.InitContext = G4InitContext;
  // Left empty on purpose: this layer offers no function for the slot.
  ctx.layerValidation->SetDrawBufferFrontAndBack = nullptr;
  ctx.layerPrograms->SetFragmentProgramLimits = HwSetFragmentProgramLimits;
  ctx.layerPrograms->CompileFragmentProgram = G4CompileFragmentProgram;
  ctx.layerPrograms->CompileFragmentShader = G4CompileFragmentShader;
  slots.GetRendererString = G4GetRendererString;
  G4InstallTextureProcs(ctx);
  // With the card transforming, vertex programs and shaders are compiled for it too.
  if (ctx.vertexPathSettings->FastTclEnabled) G4InstallVertexShaderProcs(ctx);
  ctx.layerValidation->EmitFullState = G4EmitFullState;
  ctx.layerValidation->UpdateDrawSurface = G4UpdateDrawSurface;
  // Reading and drawing find their pixels by the same function.
  ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress = G4GetPixelAddress;
  ctx.layerSurfaces->FillBufferRect = G4FillBufferRect;
  ctx.layerVertices->BindArrayMemory = CoreBindArrayMemory;
  ctx.layerSurfaces->Clear = G4Clear;
  ctx.layerSurfaces->ClearWithQuad = G4ClearWithQuad;
  ctx.layerSurfaces->EmitSurfaceCopy = G4EmitSurfaceCopy;
  ctx.layerSurfaces->CopyPixels = G4CopyPixels;
  ctx.layerSurfaces->DrawTexturedRect = G4DrawTexturedRect;
  // The card counts no pixels: the software pipeline counts while the occlusion test is on, and the core collects it.
  ctx.layerQueries->BeginOcclusionTest = [](GlContext& self) { self.features->occlusionTestActive = true; };
  ctx.layerQueries->EndOcclusionTest = [](GlContext& self) { self.features->occlusionTestActive = false; };
  // The texture copies and the mipmap generation are the generic code's: these answer that they did nothing.
  ctx.layerTextures->WriteTextureLevel = [](GlContext&, TextureObject&, ImageDescriptor&, int, int, int, int, int, int,
                                            int) { return false; };
  ctx.layerTextures->WriteTextureSlice = [](GlContext&, TextureObject&, ImageDescriptor&, int, int, int, int, int, int,
                                            int, int) { return false; };
  ctx.layerTextures->GenerateMipmaps = [](GlContext&, TextureObject&, int) { return false; };
}

// The card draws the fixed-function pipeline with IL programs generated from the state. Each lit vertex carries the
// material colours and shininess that stood when it was given, so a material changed inside a primitive lights only the
// vertices after it, as GL asks.
void G4InstallDrawingProcs(GlContext& ctx) {
  G4InstallDrawProcs(ctx);
  // Comes before the writes to ctx.fixedFunction below, so that the setup cannot replace them.
  ProgInitFixedFunctionState(ctx, 0);
  FixedFunctionState& fixed = *ctx.fixedFunction;
  // This choice is what makes each vertex carry its own material, as described above.
  fixed.materialLayout = MaterialLayout::kPerVertex;
  G4InstallIlVertexProgramProcs(fixed.procs);
  // The general IL set is installed first and these slots after it, so the layer's own functions
  // stand whatever that set put there.
  fixed.procs.VpBuilderCreated = G4VpBuilderCreated;
  fixed.procs.VpBuilderFinished = G4VpBuilderFinished;
  fixed.procs.VpUploadCode = G4VpUploadCode;
  fixed.procs.UploadVertexProgramConstants = [](GlContext& c, FixedFunctionCacheEntry& entry) {
    G4UploadVertexProgramConstants(c, entry);
  };
}

// The hooks of the words that this layer writes; the rest stay with the processor's pipeline.
void G4InstallStateHooks(GlContext& ctx) {
  // Both dispatch installers call this, so it can run many times on one context and has to write
  // each of its hooks anew. Hooks not named here keep what they held; UpdateClipPlanes is one, and
  // the installers deal with it themselves.
  LayerStateHooks& hooks = *ctx.hooks;
  hooks.UpdateLineState = G4UpdateLineState;
  hooks.UpdatePolygonState = G4UpdatePolygonState;
  hooks.UpdatePointState = G4UpdatePointState;
  hooks.UpdateCullStateTcl = G4UpdateCullState;
  hooks.UpdateDepthState = G4UpdateDepthState;
  hooks.UpdateBlendState = G4UpdateBlendState;
  hooks.UpdateAlphaTest = G4UpdateAlphaTest;
  hooks.UpdateStencilState = G4UpdateStencilState;
  hooks.UpdateColorMask = G4UpdateColorMask;
  // The card transforms only with the setting on; otherwise the hooks are those of the processor's transform.
  const bool programs = ctx.vertexPathSettings->FastTclEnabled;
  // The setting is read at each call, so a changed value takes effect at the next install, not
  // before.
  hooks.UpdateTclLighting = programs ? G4UpdateProgramLighting : G4SelectPixelProgram;
  hooks.UpdateFogStateTcl = programs ? G4UpdateProgramFog : G4UpdateFog;
  // Null is written out rather than skipped, so that a function from an earlier install with the
  // setting on does not stay behind.
  hooks.FlushTclState = programs ? G4FlushTclState : nullptr;
  hooks.UpdateVertexShaderState = programs ? G4UpdateVertexShaderState : nullptr;
  hooks.UpdateDrawBuffer = G4UpdateDrawBuffer;
  hooks.UpdateScissor = G4UpdateScissor;
  hooks.UpdateRenderTarget = G4UpdateRenderTarget;
  hooks.UpdateMultisampleState = G4UpdateMultisampleState;
  hooks.UpdateTextureState = G4UpdateTextureState;
  hooks.UpdateTextureEnvState = G4UpdateTextureEnvState;
}

// Stores only pointers, and so may be called again without harm to textures that exist already.
void G4InstallTextureProcs(GlContext& ctx) {
  ctx.layerTextures->SetTextureMinFilter = G4SetTextureMinFilter;
  ctx.layerTextures->SetTextureMagFilter = G4SetTextureMagFilter;
  ctx.layerTextures->SetTextureWrapS = G4SetTextureWrapS;
  ctx.layerTextures->SetTextureWrapT = G4SetTextureWrapT;
  ctx.layerTextures->SetTextureWrapR = G4SetTextureWrapR;
  // Covers the filters, the wrap modes and the level range in one call, where the slots above
  // change one parameter each.
  ctx.layerTextures->ApplyTextureParameters = G4ApplyTextureParameters;
  ctx.layerTextures->SetTextureFormat = G4SetTextureFormat;
  ctx.layerTextures->SetTextureLevelOffset = G4SetTextureLevelOffset;
  ctx.layerTextures->SetTextureLevelRange = G4SetTextureLevelRange;
  // The size and the three uploads below belong together: they place levels by the same rules, so
  // replacing one alone would let the levels run past the memory counted for them.
  ctx.layerTextures->ComputeTextureVideoSize = G4ComputeTextureSize;
  // Copies one rectangle of one level to the place the level already has; the uploads below are
  // what give levels their places.
  ctx.layerTextures->LoadTextureImage = G4LoadTextureLevel;
  // The three uploads differ in what they walk: this one loads each level as a single slice, the
  // 3D one goes through a level's dirty slices, and the cube one goes through the faces within
  // each level. The slot names tell which is which better than the function names do.
  ctx.layerTextures->UploadTextureLevels2D = G4LoadTextureMipChain;
  ctx.layerTextures->UploadTextureLevels3D = G4UploadTextureImage;
  ctx.layerTextures->UploadTextureLevelsCube = G4UploadTextureSubImage;
  // One function serves depth and stencil, since it works only from the address, pitch and pixel
  // size of the surface it is given.
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G4GetDepthAddress;
}

}  // namespace zrv::gl
