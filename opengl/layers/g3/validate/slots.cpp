/*
 * Puts the third generation's procedures into the slots through which shared code calls its layer.
 * G3InstallAttachProcs runs the pixel installer, which runs the fragment, bitmap and accumulation
 * ones, and then the three texture installers; G3JoinLayerParts runs the fixed-function and
 * occlusion ones and, if the settings allow, the vetch one. Some installers read a slot before
 * they write, so order matters: the vertex shader slots have to be filled before the join, which
 * looks at them. Options and settings are read at installation, so a later change to one does not
 * move a slot that was chosen by it.
 */
#include "opengl/layers/g3/validate/slots.h"

#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/base/empty_proc.h"
#include "opengl/base/surface_description.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/occlusion_query.h"
#include "opengl/core/query/feedback.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/occlusion_counts.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/program_limits.h"
#include "opengl/layers/common/read_pixels.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/unusable_stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/draw/pass_through.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/layers/g3/pixel/accum.h"
#include "opengl/layers/g3/pixel/bitmaps.h"
#include "opengl/layers/g3/pixel/depth_clear.h"
#include "opengl/layers/g3/pixel/draw_pixels.h"
#include "opengl/layers/g3/pixel/draw_pixels_stream.h"
#include "opengl/layers/g3/pixel/pixel_maps.h"
#include "opengl/layers/g3/pixel/read_pixels.h"
#include "opengl/layers/g3/programs/fixed_programs.h"
#include "opengl/layers/g3/programs/fragment_compiler.h"
#include "opengl/layers/g3/programs/fragment_stage.h"
#include "opengl/layers/g3/programs/instruction_builders.h"
#include "opengl/layers/g3/programs/pixel_shader_memory.h"
#include "opengl/layers/g3/programs/program_upload.h"
#include "opengl/layers/g3/programs/shader_mode.h"
#include "opengl/layers/g3/programs/vertex_shaders.h"
#include "opengl/layers/g3/programs/vertex_upload.h"
#include "opengl/layers/g3/software/shading.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/layers/g3/state/clip_planes.h"
#include "opengl/layers/g3/state/fragment_hooks.h"
#include "opengl/layers/g3/state/hook_sets.h"
#include "opengl/layers/g3/state/init.h"
#include "opengl/layers/g3/state/patches.h"
#include "opengl/layers/g3/state/raster_hooks.h"
#include "opengl/layers/g3/state/register_groups.h"
#include "opengl/layers/g3/state/save.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/state/surface.h"
#include "opengl/layers/g3/state/tcl_hooks.h"
#include "opengl/layers/g3/surface/blit.h"
#include "opengl/layers/g3/surface/buffers.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/depth_access.h"
#include "opengl/layers/g3/surface/multisample.h"
#include "opengl/layers/g3/surface/occlusion.h"
#include "opengl/layers/g3/surface/pbuffer_layout.h"
#include "opengl/layers/g3/surface/resolve.h"
#include "opengl/layers/g3/surface/surface_copies.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/layers/g3/texture/tex_env_shader.h"
#include "opengl/layers/g3/texture/tex_layout.h"
#include "opengl/layers/g3/texture/tex_upload.h"
#include "opengl/layers/g3/texture/tex_words.h"
#include "opengl/layers/g3/texture/texture_copies.h"
#include "opengl/layers/g3/texture/texture_hooks.h"
#include "opengl/layers/g3/texture/texture_readback.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/install.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/validate/validate.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/dispatch.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/services/context_strings.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/shading/fixed/stages.h"
#include "opengl/shading/fragment/record.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/buffer_set_format.h"
#include "opengl/state/channel_format.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_proc_slots.h"
#include "opengl/state/current_state.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_hooks.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/shader_state.h"
#include "opengl/state/texel_format.h"
#include "opengl/state/texture_object.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/swrast/bitmap/bitmap.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// Wider than 32 bits a pixel, a double-buffered format draws to front and back through two colour outputs.
constexpr int32_t kOneOutputBits = 32;

// Shaders that the processor runs are run in the engine's own instructions, so only once the back end compiles them.
void JoinVertexShaderBackEnd(GlContext& ctx) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  // The compile slot is the mark that G3InstallVertexShaderProcs has run for this context. If
  // another compiler is there, this returns with the slots as they were and with
  // vertexShadersOnEngine untouched, not cleared.
  if (procs.CompileVertexShader != G3CompileVertexShader) return;
  // G3InstallVertexShaderProcs leaves this slot alone, as it does the binding, the native limits
  // and the two input procedures below. They change over together, here, so that a compiled shader
  // is not bound or fed by procedures that expect another form.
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

// Connects parts that attach left apart: draws, lists, vertex attributes, generated programs,
// queries and surface state. It dereferences the context's paths, layer tables and fixed-function
// state without a check, so these have to exist by now. The slots that it fills hold their former
// procedures until this call, which matters to anything that runs between attach and here.
void G3JoinLayerParts(GlContext& ctx) {
  // With the array draws the engine can be fed everything: from here on it transforms and lights.
  G3(ctx).paths->drawEntries = &G3VetchDrawEntries();
  LayerProcSlots& slots = *ctx.layer;
  // Every flush reads the values of the entries' last packets back before the buffer that holds them goes.
  slots.ParkOpenPrimitive = G3ParkOpenPrimitive;
  // Attribute syncing, array memory and array formats belong to the same feed as the draw entries
  // set above, so a draw that goes through those entries finds all three in place.
  ctx.layerVertices->SyncCurrentAttributes = G3SyncCurrentAttributes;
  ctx.layerVertices->BindArrayMemory = CoreBindArrayMemory;
  ctx.layerValidation->SetupArrayFormats = G3SetupArrayFormats;
  // Lists compiled before the first draw get their copies in video memory too.
  ctx.layerLists->DrawListBlock = G3DrawListBlock;
  // The choice is made from the flag's value at this moment and stored as a plain pointer. Code
  // that turns vertexBufferPathActive on or off later has to set this slot again, or fog
  // coordinates keep going the old way.
  ctx.layerVertices->ComputeVertexFog =
      G3(ctx).paths->vertexBufferPathActive ? G3StoreVertexFogCoord : G3EmitVertexFogCoord;
  G3InitVertexStaging(ctx);
  // Does nothing unless the compile slot already holds G3CompileVertexShader, so filling the
  // vertex shader slots after this call would leave the shading and binding slots behind.
  JoinVertexShaderBackEnd(ctx);
  // Fixed-function state runs as generated programs; vertices that the processor transformed pass through one.
  G3InstallFixedFunctionProgramProcs(ctx);
  // Two values count as unfilled: null, and the shared procedure that does nothing, which can be
  // called but would leave DrawSurfaceValid unset. A real procedure already in the slot is kept,
  // so this cannot undo G3InstallInitProcs if that has run.
  if (ctx.layerValidation->UpdateDrawSurface == nullptr ||
      ctx.layerValidation->UpdateDrawSurface == CoreEmptyProc<GlContext&>) {
    // Holds only until G3InstallInitProcs stores G3UpdateDrawSurface, which it does without
    // looking at what is there. In either order of the two calls the slot ends with
    // G3UpdateDrawSurface.
    ctx.layerValidation->UpdateDrawSurface = UseOwnSurfacesOfCopies;
  }
  // Queries are wired here and not at attach, so the query slots are this generation's only once
  // the join has run.
  G3InstallOcclusionProcs(ctx);
  G3AllocatePixelMapSurface(ctx);
  // These three go into the general hooks table, not into the layer's own tables, and they are
  // stored without a condition, replacing what was there.
  ctx.hooks->UpdatePixelState = G3UpdatePixelState;
  ctx.hooks->UpdateMultisampleState = G3UpdateMultisampleState;
  ctx.hooks->UpdateSwapState = G3UpdateSwapState;
  ctx.layerSurfaces->ResolveAntialiasBuffer = G3ResolveAntialiasBuffer;
  // Only the engine's transform replays recorded frames.
  if (ctx.vertexPathSettings->FastTclEnabled) G3JoinVetch(ctx);
}

// Runs at attach, through G3InstallAttachProcs. It reads the channel and buffer formats, the
// shader settings and the texEnv record, so all of them must be in place first. Through its last
// call it also takes over the accumulation record, which may be done only once for each filling of
// that record.
void G3InstallPixelProcs(GlContext& ctx) {
  ctx.layerSurfaces->EmitSurfaceCopy = G3EmitSurfaceCopy;
  ctx.layerSurfaces->FillBufferRect = G3FillBufferRect;
  ctx.layerSurfaces->Clear = G3Clear;
  ctx.layerSurfaces->InvalidateFastDepthClear = G3InvalidateFastDepthClear;
  ctx.layerSurfaces->DrawScreenQuad = G3DecompressDepthRegion;
  // The answer to which pixel format is preferred comes from the same layer that the draw and read
  // slots below lead to, so a change to the formats that those accept concerns this procedure as
  // well.
  ctx.layerSurfaces->GetPreferredPixelFormat = G3GetPreferredPixelFormat;
  // Pixel draws go through the stream buffer unless the options leave them to the rectangle procedure.
  ctx.layerSurfaces->DrawPixels = HasCapability(kCapsGenericPixelPaths) ? G3DrawPixels : G3DrawPixelsDirect;
  ctx.layerSurfaces->CopyPixels = G3CopyPixels;
  // Depth and stencil share one address procedure, so a change to G3GetDepthAddress affects
  // stencil access too. The colour counterparts, GetPixelAddress and GetReadPixelAddress, are set
  // in G3InstallAttachProcs.
  ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G3GetDepthAddress;
  // The display driver's read first, unless the options leave reads to the engine alone, or to the software path.
  if (!HasCapability(kCapsGenericPixelPaths)) {
    // Without the generic paths the direct read wins, whatever kCapsNoLayerReadPixels says,
    // because that option is looked at only in the other branch.
    ctx.layerSurfaces->ReadPixels = G3ReadPixelsDirect;
  } else if (!HasCapability(kCapsNoLayerReadPixels)) {
    // With both options set neither branch runs, and ReadPixels keeps the value that it had before
    // this call. That is how reads stay with the software path.
    ctx.layerSurfaces->ReadPixels = G3ReadPixels;
  }
  const ChannelFormat& format = *ctx.channelFormat;
  // The comparison is strict, so a format of exactly 32 bits still counts as narrow: 8 + 8 + 8 + 8
  // = 32 and 10 + 10 + 10 + 2 = 32 are not wide, while 16 bits in each of four channels make 64
  // and are.
  const bool wide = format.redBits + format.greenBits + format.blueBits + format.alphaBits > kOneOutputBits;
  // Null is a meaningful value here: it says that this format needs no special procedure for
  // drawing to front and back at once. It is stored explicitly, so that a procedure from an
  // earlier installation does not survive a change to a narrow or single-buffered format.
  ctx.layerValidation->SetDrawBufferFrontAndBack =
      wide && ctx.bufferSetFormat->doubleBuffered ? G3SetDrawBufferFrontAndBack : nullptr;
  // The setting that has newly generated programs optimised covers the pixel shaders as well as the vertex code.
  G3TexEnvContext& texEnv = *G3(ctx).texEnv;
  // Copied, not referenced: a later change to vertexShaderPostOptimize reaches the pixel shaders
  // only when this installer runs again.
  texEnv.shaderOptimizeEnabled = ctx.shaderSettings->vertexShaderPostOptimize;
  texEnv.outputs.secondFormatVariant = HasCapability(kCapsAlternateColorFormats);
  // The three installers below depend on different conditions: the fragment slots are always
  // filled, the bitmap ones depend on the raster settings, and the accumulation ones on the
  // visual.
  G3InstallFragmentStageProcs(ctx);
  G3InstallBitmapProcs(ctx);
  G3InstallAccumProcs(ctx);
}

// A drawable has its own table, separate from any context's, so this has to run for each drawable
// whose copies should reach the chip. The layer pointer is followed unchecked and must be set
// before.
void G3InstallDrawablePixelProcs(Drawable& drawable) {
  DrawableLayer& layer = *drawable.layer;
  // The three one-shot slots share one procedure. What tells a rectangle from a surface therefore
  // has to come from the arguments, not from the slot through which the call arrived.
  layer.BlitRectOneShot = G3RunDrawableBlit;
  layer.CopySurfaceOneShot = G3RunDrawableBlit;
  layer.BlitSurfaceOneShot = G3RunDrawableBlit;
  // The slot answers nothing: a copy whose temporary surface could not be had is left undone, as the others leave it.
  layer.BlitSurfaceInStream = [](GlContext& ctx, const SurfaceCopyRequest& request) {
    // The cast drops the result on purpose. The lambda exists only to fit G3DrawableBlit, which
    // returns a value, to this slot; it captures nothing and holds no state.
    static_cast<void>(G3DrawableBlit(ctx, request));
  };
  layer.CopyTiledSurface = G3RunDrawableCopy;
  layer.InitDepthTileFlags = G3ClearDrawableZMask;
}

// Takes both bitmap slots or neither. When the settings force software rendering, or only software
// bitmaps, it returns early and the slots keep the procedures that were there, so those must have
// been filled before.
void G3InstallBitmapProcs(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware || ctx.rasterPathSettings->softwareBitmaps) return;
  ctx.commandProcs->RasterizeBitmap = G3RasterizeBitmap;
  ctx.commandProcs->DrawBitmap = G3DrawBitmap;
}

// Swaps the six accumulation procedures for this generation's and keeps the previous six in
// processorAccum. The record must hold the processor's procedures on entry: on a record that has
// already been taken over, the saved set would be the g3 procedures themselves, and the
// processor's would be lost.
void G3InstallAccumProcs(GlContext& ctx) {
  // Without an accumulation buffer, or with a colour-index visual, the record stays as it is and
  // processorAccum is not written either.
  if (!ctx.ancillaryFormat->hasAccum || ctx.colorModeFormat->colorIndex) return;
  SwAccumBufferRecord& record = ctx.buffers->accum;
  // Must come before the assignments below, which overwrite the values read here. The braces fill
  // the fields by position, so this order has to follow the order in which processorAccum declares
  // them: clear, accumulate, load, return, multiply, add.
  G3(ctx).processorAccum = {record.ClearAccumBuffer, record.AccumAccumulate, record.AccumLoad,
                            record.AccumReturn,      record.AccumMultiply,   record.AccumAdd};
  record.ClearAccumBuffer = G3ClearAccumBuffer;
  record.AccumAccumulate = G3AccumAccumulate;
  record.AccumLoad = G3AccumLoad;
  record.AccumReturn = G3AccumReturn;
  record.AccumMultiply = G3AccumMultiply;
  record.AccumAdd = G3AccumAdd;
}

// The setters for single parameters, the one that applies a texture's parameters and the one that
// copies hardware state from texture to texture are installed as one family. A new texture word
// has to be handled by all three kinds, or a copied texture would differ from one that was set up
// directly.
void G3InstallTextureWordProcs(GlContext& ctx) {
  ctx.layerTextures->SetTextureMinFilter = G3SetTextureMinFilter;
  ctx.layerTextures->SetTextureMagFilter = G3SetTextureMagFilter;
  ctx.layerTextures->SetTextureWrapS = G3SetTextureWrapS;
  ctx.layerTextures->SetTextureWrapT = G3SetTextureWrapT;
  ctx.layerTextures->SetTextureWrapR = G3SetTextureWrapR;
  ctx.layerTextures->SetTextureBorderColor = G3SetTextureBorderColor;
  ctx.layerTextures->SetTextureLodBias = G3SetTextureLodBias;
  ctx.layerTextures->ApplyTextureParameters = G3ApplyTextureParameters;
  ctx.layerTextures->SetTextureFormat = G3SetTextureFormat;
  ctx.layerTextures->SetTextureLevelOffset = G3SetTextureLevelOffset;
  ctx.layerTextures->SetTextureLevelRange = G3SetTextureLevelRange;
  ctx.layerTextures->SetTextureTiling = G3SetTextureTiling;
  ctx.layerTextures->CopyTextureHardwareState = G3CopyTextureHardwareState;
}

// The layout and size procedures stand beside the uploads because an upload must place texels
// where the layout says and within the size that was computed. Replace one of them only together
// with the others.
void G3InstallTextureMemoryProcs(GlContext& ctx) {
  ctx.layerTextures->GetTextureLayout = G3GetTextureLayout;
  ctx.layerTextures->ComputeTextureVideoSize = G3ComputeTextureSize;
  ctx.layerTextures->LoadTextureImage = G3LoadTextureLevel;
  // Plane textures use the loader shared between generations, while the volume and cube slots
  // below take g3 procedures. A change made only in those two therefore does not reach
  // two-dimensional textures.
  ctx.layerTextures->UploadTextureLevels2D = TexUploadLevels2D;
  ctx.layerTextures->UploadTextureLevels3D = G3UploadTextureImage;
  ctx.layerTextures->UploadTextureLevelsCube = G3UploadTextureSubImage;
  ctx.layerTextures->FinishTextureLevels = G3FinishTextureLevels;
}

void G3InstallTextureCopyProcs(GlContext& ctx) {
  ctx.layerTextures->WriteTextureLevel = G3WriteTextureLevel;
  ctx.layerTextures->WriteTextureSlice = G3WriteTextureSlice;
  ctx.layerTextures->GenerateMipmaps = G3GenerateMipmaps;
  ctx.layerTextures->ReadBackTextureImage = G3MakeTextureResident;
}

// Fills two families: queries, which can also be paused and resumed, and tests, whose results are
// collected and then freed. No setting is consulted, so each context that is joined gets them.
void G3InstallOcclusionProcs(GlContext& ctx) {
  ctx.layerQueries->BeginOcclusionQuery = G3BeginOcclusionQuery;
  ctx.layerQueries->EndOcclusionQuery = G3EndOcclusionQuery;
  ctx.layerQueries->IsOcclusionQueryReady = G3IsOcclusionQueryReady;
  ctx.layerQueries->GetOcclusionQueryState = G3GetOcclusionQueryState;
  ctx.layerQueries->DeleteOcclusionQuery = G3DeleteOcclusionQuery;
  ctx.layerQueries->PauseOcclusionCount = G3PauseOcclusionCount;
  ctx.layerQueries->ResumeOcclusionCount = G3ResumeOcclusionCount;
  ctx.layerQueries->BeginOcclusionTest = G3BeginOcclusionTest;
  // The one shared procedure among the twelve. It ends a test that G3BeginOcclusionTest began, so
  // what the begin procedure leaves behind must stay in the form that the shared code expects.
  ctx.layerQueries->EndOcclusionTest = HwEndOcclusionTest;
  ctx.layerQueries->CollectOcclusionTest = G3CollectOcclusionTest;
  ctx.layerQueries->GetOcclusionTestResult = G3GetOcclusionTestResult;
  ctx.layerQueries->FreeOcclusionTest = G3FreeOcclusionTest;
}

void G3InstallFragmentStageProcs(GlContext& ctx) {
  ctx.layerPrograms->CompileFragmentProgram = G3CompileFragmentProgram;
  ctx.layerPrograms->CompileFragmentShader = G3CompileFragmentShaderInForce;
  ctx.layerPrograms->ForgetCompiledForm = G3ForgetFreedPixelShaderRecord;
  // Not a slot of the shared tables but a pointer in this generation's own record, which has to be
  // allocated before this runs. Since G3InstallPixelProcs calls this installer, that already holds
  // at attach.
  G3(ctx).pixelShaders->recompileProgram = G3RecompileFragmentStage;
}

// Prepares the generator of fixed-function programs: first the layout of its material colours,
// then the procedures that encode, number the outputs of and upload what it makes.
void G3InstallFixedFunctionProgramProcs(GlContext& ctx) {
  VertexProgramProcs& procs = ctx.fixedFunction->procs;
  // Material colours come from constants, or from the colour that they track: the engine's vertices bring none.
  ctx.fixedFunction->materialLayout = MaterialLayout::kMapped;
  G3InstallInstructionBuilders(procs);
  // The output assignment and the two uploads are stored after the builders, so they stand even if
  // the builders' installer should fill the same table entries.
  procs.AssignVertexProgramOutputs = G3AssignVertexProgramOutputs;
  procs.VpUploadCode = G3UploadVertexProgram;
  procs.UploadVertexProgramConstants = G3UploadVertexProgramConstants;
}

// Called from the join only when FastTclEnabled is set. Without it the three list slots keep their
// former procedures and the recorder is not started.
void G3JoinVetch(GlContext& ctx) {
  ctx.layerLists->InstallVetchDispatch = G3InstallVetchDispatch;
  ctx.layerLists->VetchBreakStream = G3VetchBreakStream;
  ctx.layerLists->ReplayListBlockVetch = G3VetchReplayListBlock;
  // Comes last, so the dispatch, break and replay slots are already filled when the recorder
  // starts.
  VetchInit(ctx);
}

// The first stage of wiring. It also stores G3InitContext, so the slot for starting the context is
// ready before that start is asked for. The pixel installer that it calls reads formats and
// options, so those must be settled by now.
void G3InstallAttachProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.DiscardCaches = G3DiscardCaches;
  slots.AllocateCommandBuffer = G3AllocateCommandBuffer;
  slots.ReallocateCommandBuffer = G3RefreshCommandBuffer;
  slots.ReleaseCommandBuffer = HwDiscardCommandBuffer;
  slots.ReserveCommandSpace = HwEnsureCommandBufferSpace;
  slots.MemoryBlitCallback = G3MemoryBlitCallback;
  ctx.layerPrograms->SetFragmentProgramLimits = HwSetFragmentProgramLimits;
  slots.InitContext = G3InitContext;
  G3InstallPixelProcs(ctx);
  // Drawing and reading share one address procedure, as depth and stencil do in the pixel
  // installer.
  ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress = G3GetPixelAddress;
  G3InstallTextureWordProcs(ctx);
  G3InstallTextureMemoryProcs(ctx);
  G3InstallTextureCopyProcs(ctx);
  // Bound textures are put in video memory, with generated levels made first, before the chip samples them.
  ctx.layerValidation->ValidateBoundTextures = TexValidateBoundTextures;
  ctx.layerTextures->UpdateObjectBuffer = G3UpdateObjectBuffer;
  ctx.layerValidation->EmitPerDrawState = G3EmitPerDrawState;
}

void G3InstallInitProcs(GlContext& ctx) {
  LayerProcSlots& slots = *ctx.layer;
  slots.GetRendererString = G3GetRendererString;
  slots.QueryCapabilities = G3QueryCapabilities;
  slots.FlushRenderCaches = G3FlushRenderCaches;
  slots.WriteBackRenderCaches = G3WriteBackRenderCaches;
  ctx.layerValidation->EmitFullState = G3EmitFullState;
  ctx.layerValidation->UpdateDrawSurface = G3UpdateDrawSurface;
  ctx.layerValidation->UpdateBlendControl = G3UpdateBlendControl;
  // Reset and apply belong together: both work on the patch list, so both have to come from the
  // same generation.
  slots.ResetPatchList = G3ResetPatchList;
  slots.ApplyPatchList = G3ApplyPatchList;
  ctx.layerValidation->EmitTextureUnitControl = G3EmitTextureUnitControl;
  ctx.layerValidation->ComputeTclVertexFormat = G3ComputeTclVertexFormat;
  ctx.layerValidation->EmitDirtyState = G3EmitDirtyState;
}

// With the engine transforming, shaders are compiled for it; otherwise the front end's procedures run them.
void G3InstallVertexShaderProcs(GlContext& ctx) {
  VertexShaderProcs& procs = ctx.vertexShader->procs;
  procs.InitVertexShaderLimits = G3InitVertexShaderLimits;
  procs.VsFree = G3VsFree;
  procs.VsAllocCompiled = G3VsAllocCompiled;
  procs.VsFreeCompiled = G3VsFreeCompiled;
  procs.VsFreeLeavingCompiled = G3VsFreeLeavingCompiled;
  procs.OptimizeVertexShader = G3SimplifyVertexShader;
  // Besides compiling, this pointer is what JoinVertexShaderBackEnd compares against. Wrapping or
  // replacing the compiler here without changing that test would silently keep shading, binding
  // and input gathering off the g3 procedures.
  procs.CompileVertexShader = G3CompileVertexShader;
  procs.VsOptimize = G3OptimizeVertexShader;
  procs.VsSetVariant1 = G3VsSetVariant1;
  procs.VsSetVariant4 = G3VsSetVariant4;
  procs.VsSetVariant16 = G3VsSetVariant16;
  procs.VsSetConstant1 = G3VsSetConstant1Software;
  procs.VsSetConstant4 = G3VsSetConstant4Software;
  procs.VsSetConstant16 = G3VsSetConstant16Software;
  procs.VsMarkDirty = G3VsMarkDirty;
}

}  // namespace zrv::gl
