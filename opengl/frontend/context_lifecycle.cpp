/*
 * Builds a context, sets up its state, shares its objects, recovers it after a loss of video
 * memory and destroys it, by calling the packages in a fixed order. Construction installs the
 * generic procedures before the layer attaches, and initialisation opens the layer before it sets
 * up the generic state, which depends on the layer's limits. A failed set-up step undoes nothing
 * itself: what exists by then is left to IcdDestroyContext, which has to cope with a context at
 * any stage after its allocation.
 */
#include "opengl/frontend/context_lifecycle.h"

#include "common/numeric.h"
#include "opengl/base/call_if_set.h"
#include "opengl/base/cpu_features.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context_members.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/lifecycle.h"
#include "opengl/core/query/entries.h"
#include "opengl/core/state/lifecycle.h"
#include "opengl/core/transform/viewport.h"
#include "opengl/core/vertex/lifecycle.h"
#include "opengl/dlist/lifecycle.h"
#include "opengl/frontend/context_description.h"
#include "opengl/frontend/context_procs.h"
#include "opengl/frontend/context_strings.h"
#include "opengl/frontend/dispatch.h"
#include "opengl/frontend/hardware_layers.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/stream_chunks.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/kernel/drawable/wgl_extensions.h"
#include "opengl/services/drawable_services.h"
#include "opengl/shading/objects/fragment_shader.h"
#include "opengl/shading/objects/program_objects.h"
#include "opengl/shading/vshader/lifecycle.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/program_state.h"
#include "opengl/swrast/curvetta/curvetta.h"
#include "opengl/swrast/geometry.h"
#include "opengl/swrast/programs/vertex_shading.h"
#include "opengl/swrast/validation.h"
#include "opengl/swrast/vertex/buffer.h"
#include "opengl/texture/object/lifecycle.h"
#include "opengl/texture/object/render_texture.h"
#include "opengl/texture/rect/rectangles.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// The generic procedures, which the layer may then replace.
void InstallGenericProcs(GlContext& ctx) {
  IcdInstallProcessorOnlyProcs(ctx);
  IcdInstallContextProcs(ctx);
  CoreInstallProcs(ctx);
  CoreInstallQueryProcs(ctx);
  SwInstallRasterProcs(ctx);
  SwInstallGeometryProcs(ctx);
  TexInstallProcs(ctx);
  PixInstallProcs(ctx);
  ProgInstallSoftwareShaderProcs(ctx);
  ProgInstallEnableProcs(ctx);
  ProgInstallVertexShaderQueries(ctx);
  DlInstallProcs(ctx);
}

// The layer's limits are known by now.
bool InitGenericState(GlContext& ctx) {
  SwInitRasterState(ctx);
  // The first failure ends the set-up, and what was made before it waits for FreeGenericState.
  if (!CoreInitState(ctx)) return false;
  if (!SwInitVertexBuffer(ctx)) return false;
  if (!TexInitTextureState(ctx)) return false;
  if (!PixInitState(ctx)) return false;
  if (!CoreInitArrayState(ctx) || !CoreInitObjectBuffers(ctx)) return false;
  if (!ProgCreateFragmentShaderTable(ctx)) return false;
  if (!ProgCreateVertexShaderTable(ctx) || !ProgCreateProgramTable(ctx)) return false;
  return true;
}

// In the reverse order. Each call must cope with state whose set-up failed or never ran.
void FreeGenericState(GlContext& ctx) {
  ProgFreeProgramTable(ctx);
  ProgFreeVertexShaderTable(ctx);
  // The counterpart of DlInitContextLists, which runs at construction and not in InitGenericState,
  // so there may be lists to release even if that never ran.
  DlReleaseContextLists(ctx);
  ProgFreeFragmentShaderTable(ctx);
  PixFreeState(ctx);
  SwFreeCurvettaBuffers(ctx);
  SwFreeVertexBuffer(ctx);
  TexFreeTextureState(ctx);
  CoreFreeState(ctx);
  CoreFreeArrayScratch(ctx);
  CoreFreeObjects(ctx);
}

void ShareGenericState(GlContext& ctx, GlContext& source) {
  // Nothing here reports failure; the steps that may fail were taken by IcdShareContextObjects
  // beforehand.
  DlShareLists(ctx, source);
  TexReleaseBoundTextures(ctx, source);
  ProgShareFragmentShaderTable(ctx, source);
  ProgShareVertexShaderTable(ctx, source);
  ProgShareProgramTable(ctx, source);
  CoreShareObjectBuffers(ctx, source);
  if (ctx.device->IsOpen()) KifShareVideoMemory(ctx, source);
}

void CloseKernelInterface(GlContext& ctx) {
  KifFreeStreamChunks(ctx);
  KifCloseSharedMemory(ctx);
  KifCloseContextDevice(ctx);
}

constexpr size_t kLayerStateAlignment = 64;

GlContext* AllocateContext(size_t layerStateSize) {
  static_assert(alignof(GlContext) <= kAllocationAlignment);
  // One block holds the context, padding and the layer's state. Rounding up skips at most 63
  // bytes, which the extra 64 cover: a context that ends at 0x1048 has its layer state at 0x1080,
  // 56 bytes on.
  void* block = IcdAlloc(sizeof(GlContext) + kLayerStateAlignment + layerStateSize);
  if (!block) return nullptr;
  GlContext* ctx = std::construct_at(static_cast<GlContext*>(block));
  ctx->layerState = reinterpret_cast<void*>(AlignUp(reinterpret_cast<uintptr_t>(ctx + 1), kLayerStateAlignment));
  if (!CoreAllocateTopics(*ctx) || !ContextAllocateMembers(*ctx)) {
    // IcdDestroyContext reaches through the members, so a context that lacks some is deleted
    // directly.
    IcdDelete(ctx);
    return nullptr;
  }
  return ctx;
}

}  // namespace

OwnedContext IcdConstructContext(const ContextDescription& description) {
  const HardwareLayer* layer = description.layer;
  OwnedContext owned(AllocateContext(layer ? layer->GetContextSize() : 0));
  if (!owned) return nullptr;

  GlContext& ctx = *owned;
  ctx.handle->context = &ctx;
  const DrawableFormat& format = description.format;
  *ctx.colorModeFormat = format;
  *ctx.channelFormat = format;
  *ctx.ancillaryFormat = format;
  *ctx.bufferSetFormat = format;
  const ContextSettings& settings = description.settings;
  *ctx.vertexPathSettings = settings;
  *ctx.rasterPathSettings = settings;
  *ctx.submissionSettings = settings;
  *ctx.textureSettings = settings;
  *ctx.engineSettings = settings;
  *ctx.shaderSettings = settings;
  ctx.generation = description.generation;
  ctx.IndexAsColor = description.plane;
  ctx.CpuFeatures = IcdDetectCpuFeatures();
  // Must follow the copying of the settings, which could turn it on again; without a layer the
  // description's wish does not count.
  if (!layer) ctx.vertexPathSettings->FastTclEnabled = false;

  *ctx.immediate = ImmediateDispatchTable();
  ctx.immediate->dispatchChangeWord = kDispatchReinstall;
  *ctx.compile = CompileDispatchTable();
  ctx.dispatch = &*ctx.immediate;
  InstallGenericProcs(ctx);
  if (!DlInitContextLists(ctx)) return nullptr;

  if (layer) {
    ctx.layerTextureDataSize = layer->GetTextureDataSize();
    // Attached last, so that the procedures it installs replace the generic ones and are not
    // overwritten by them.
    if (!layer->AttachContext(ctx)) return nullptr;
  }
  return owned;
}

bool IcdInitContextState(GlContext& ctx) {
  ctx.limits->MaxWindowCoordinate = ctx.drawable->layer->coordinateLimit;
  if (ctx.layer->OpenContext && !ctx.layer->OpenContext(ctx)) return false;
  CallIfSet(ctx.layer->InitContext, ctx);
  if (!InitGenericState(ctx)) return false;

  ctx.layer->GetRendererString(ctx);
  CallIfSet(ctx.layer->QueryCapabilities, ctx);
  // The strings are built last, once the layer has reported what it can do.
  IcdBuildExtensionString(ctx);
  KifBuildWglExtensionString(ctx);
  return true;
}

void IcdEnterDrawable(GlContext& ctx) {
  // Only the first drawable may set the context's initial viewport and scissor; later ones must
  // leave the application's values alone, as GL requires.
  if (!std::exchange(ctx.everCurrent, true)) CoreFitToDrawable(ctx);
  IcdBindDrawableBuffers(ctx);
  CoreReapplyDepthRange(ctx);
  // The slot holds ApplyViewport from context_procs.cpp unless the layer has replaced it. Its
  // answer, whether the drawable has any width, is not needed here.
  ctx.procs->ApplyViewport(ctx);
  CoreMarkAllDirty(ctx);
}

bool IcdShareContextObjects(GlContext& ctx, GlContext& source) {
  // Both preparations come before any change to `ctx`, since they alone report failure; a false
  // answer leaves it with its own objects.
  if (!ProgPrepareFragmentShaderSharing(source)) return false;
  if (!ProgPrepareProgramSharing(source)) return false;

  const BorrowedContext borrowed(ctx);
  // The source is marked too, since from now on its objects have a second user.
  ctx.SharesObjects = source.SharesObjects = true;
  ShareGenericState(ctx, source);
  return true;
}

void IcdRecoverContextMemory(GlContext& ctx) {
  KifEvictContextVideoMemory(ctx);
  CoreRecoverObjectBuffers(ctx);
  // The hardware lock is held, and the list lock has to be taken before that one, so the lists are
  // only told of the loss and not rebuilt here.
  DlNoteVideoMemoryLost(ctx);
}

void IcdDestroyContext(GlContext* ctx) {
  if (!ctx) return;
  {
    // The braces end the borrowing before IcdDelete, while the context still exists.
    const BorrowedContext borrowed(*ctx);
    ctx->beingDestroyed = true;
    // The device is closed only for a context refused at creation, which never drew: its layer made no caches, and
    // what its attach made goes with DestroyContext.
    const bool hasDevice = ctx->device->IsOpen();
    if (hasDevice) TexReleaseContextPbufferImages(*ctx);
    CallIfSet(ctx->layerQueries->FreeOcclusionTest, *ctx);
    if (hasDevice) CallIfSet(ctx->layer->DiscardCaches, *ctx);
    IcdFreeBufferRecords(*ctx);
    // Generic state goes first, while the layer and the device can still serve its release; the
    // layer follows and the device closes last.
    FreeGenericState(*ctx);
    CallIfSet(ctx->layer->DestroyContext, *ctx);
    if (hasDevice) CloseKernelInterface(*ctx);
  }
  IcdDelete(ctx);
}

}  // namespace zrv::gl
