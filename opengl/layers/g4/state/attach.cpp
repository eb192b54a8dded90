#include "opengl/layers/g4/state/attach.h"

#include <GL/glext.h>

#include <algorithm>

#include "common/fixed_text.h"
#include "opengl/base/allocation.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/base/vertex_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/g4/draw/attributes.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/programs/draw_programs.h"
#include "opengl/layers/g4/programs/fixed_function.h"
#include "opengl/layers/g4/programs/fragment_stage.h"
#include "opengl/layers/g4/programs/pixel_programs.h"
#include "opengl/layers/g4/programs/shader_binding.h"
#include "opengl/layers/g4/programs/vertex_programs.h"
#include "opengl/layers/g4/state/state_hooks.h"
#include "opengl/layers/g4/state/surface_hooks.h"
#include "opengl/layers/g4/surface/blit_sets.h"
#include "opengl/layers/g4/surface/blits.h"
#include "opengl/layers/g4/surface/processor_copy.h"
#include "opengl/layers/g4/validate/slots.h"
#include "opengl/layers/g4/validate/validate.h"
#include "opengl/services/context_strings.h"
#include "opengl/shading/fixed/cache.h"
#include "opengl/shading/fixed/generate.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/generator_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/state/vertex_path_settings.h"

namespace zrv::gl {
namespace {

using namespace g4;

constexpr int32_t kMaxTextureSize = 2048;
constexpr int32_t kMipLevels = 12;
constexpr int32_t kMax3DTextureSize = 512;
constexpr int32_t kMaxAnisotropy = 16;
constexpr float kLargestPointOrLine = 128.0f;
constexpr uint32_t kVertexUnits = 4;
constexpr uint32_t kVertexStreams = 2;
constexpr uint32_t kTextureCoordUnits = 8;
constexpr uint32_t kTextureImageUnits = 16;
constexpr float kLargestLodBias = 16.0f;

void SetLimits(GlContext& ctx) {
  ImplementationLimits& limits = *ctx.limits;
  limits.maxTextureSize = kMaxTextureSize;
  limits.maxTextureLevels = kMipLevels;
  limits.max3DTextureSize = kMax3DTextureSize;
  limits.maxTextureAnisotropy = kMaxAnisotropy;
  limits.smoothPointSize.minimum = limits.smoothLineWidth.minimum = 1.0f;
  limits.smoothPointSize.maximum = limits.smoothLineWidth.maximum = kLargestPointOrLine;
  limits.aliasedPointSize.maximum = limits.aliasedLineWidth.maximum = static_cast<int32_t>(kLargestPointOrLine);
  ctx.vertexUnitCounts->MaxVertexUnits = kVertexUnits;
  ctx.vertexUnitCounts->MaxVertexStreams = kVertexStreams;
  ctx.textureUnitCounts->MaxTextureUnits = ctx.coordUnitCounts->MaxTextureCoordUnits =
      ctx.textureUnitCounts->MaxActiveTextureUnits = kTextureCoordUnits;
  ctx.textureUnitCounts->MaxTextureImageUnits = kTextureImageUnits;
  // Levels are chosen by the processor, which draws every minification between them and runs any bias.
  limits.maxTextureLodBias = kLargestLodBias;
  // The generated pixel programs perturb the coordinates of any unit that they sample.
  TextureLayerTraits& texture = *ctx.textureTraits;
  texture.bumpUnitCount = std::min<uint32_t>(kPixelUnits, static_cast<uint32_t>(texture.bumpUnitEnums.size()));
  for (uint32_t unit = 0; unit < texture.bumpUnitCount; ++unit) texture.bumpUnitEnums[unit] = GL_TEXTURE0 + unit;
}

}  // namespace

size_t G4GetContextSize() { return sizeof(G4ContextState); }

size_t G4GetTextureDataSize() { return sizeof(G4TextureData); }

bool G4AttachContext(GlContext& ctx) {
  G4ContextState& state = ConstructLayerState<G4ContextState>(ctx);
  state.lastPointState = -1.0f;
  ctx.layer->DestroyContext = G4DestroyContext;
  if (!state.BlocksMade()) return false;
  G4InstallAttachProcs(ctx);
  // The fixed-function pixel programs start with the default entry.
  if (!state.pixelPrograms.Allocate(1)) return false;
  state.pixelProgramCount = 1;
  state.pixelProgramHeads.fill(kNoPixelProgram);
  state.pixelProgramHeads[0] = 0;
  return G4BuildDefaultPixelProgram(ctx) != 0;
}

// The library context is the context's own, and so are the sets made through it: nothing that one context made is
// used by another, or outlives it.
bool G4OpenContext(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (!KifCreateLwpClient(ctx, kLwpLibrary, state.lwpClient)) return false;
  state.stateSet = KifLwpCreateStateSet(state.lwpClient, kMainSetKind);
  if (state.stateSet == nullptr) return false;
  state.currentStateSet = state.stateSet;
  if (!G4BuildFillStateSet(state.lwpClient, state.fill, state.colorPitch, state.colorHeight)) return false;
  // Without its copy set, a drawable copy is made by the processor.
  if (!G4BuildDrawableCopySet(state.lwpClient, state.drawableCopy)) state.drawableCopy = {};
  return true;
}

void G4InitContext(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  ctx.limits->MaxWindowCoordinate = kCoordinateLimit;
  SetLimits(ctx);
  G4InstallStateHooks(ctx);
  G4InitStateSet(ctx);
  G4InstallDrawingProcs(ctx);
  // The colour entries only store, as the layer's draws read the colours; a context that the processor transforms
  // from the start never hands its entries over to the layer, and keeps the core's.
  if (ctx.vertexPathSettings->FastTclEnabled) G4InstallColorEntries(*ctx.immediate);
  state.initPending = false;
}

void G4DestroyContext(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  // The cache gives its blocks back while the library context that holds them is still open.
  G4ResetPixelProgramCache(ctx);
  if (state.lwpClient.handle != nullptr) {
    G4ReleaseDrawPrograms(ctx);
    for (G4BlitSet* blit : {&state.fill, &state.rect, &state.surfaceCopy, &state.drawableCopy}) {
      G4ReleaseBlitSet(state.lwpClient, *blit);
    }
    if (state.stateSet != nullptr) KifLwpDestroyStateSet(state.lwpClient, state.stateSet);
    state.stateSet = state.currentStateSet = nullptr;
    KifDestroyLwpClient(state.lwpClient);
  }
  DestroyLayerState<G4ContextState>(ctx);
}

void G4AllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  data.ceilingBytes = kCommandBufferCeilingBytes;
  data.requestedBytes = kCommandBufferRequestBytes;
  HwAllocateCommandBuffer(ctx);
}

// A buffer that holds nothing, is the kernel driver's and has the size asked for is kept; any other is replaced.
void G4RefreshCommandBuffer(GlContext& ctx) {
  const DataStreamState& data = *Hw(ctx).data;
  const bool empty = data.buffer.write == data.buffer.base;
  if (empty && ctx.commands->LayerBufferInKernel && data.buffer.size == data.requestedBytes) return;
  HwReleaseCommandBuffer(ctx);
  HwAllocateCommandBuffer(ctx);
}

void G4GetRendererString(GlContext& ctx) {
  ctx.rendererString->Clear();
  ctx.rendererString->Append("Gouache");
  const bool ddr = ctx.drawable != nullptr && ctx.drawable->adapter->wideMemory;
  ctx.rendererString->Append(ddr ? " DDR" : " SDR");
  IcdAppendProcessorSuffix(ctx);
}

bool G4InitDrawable(Drawable& drawable) {
  drawable.layer->coordinateLimit = kCoordinateLimit;
  drawable.layer->supersampleScales = {{{1, 1}, {1, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 1}, {6, 1}}};
  drawable.layer->Release = G4ReleaseDrawable;
  drawable.layer->BlitRectOneShot = drawable.layer->CopySurfaceOneShot = G4CopyDrawableRect;
  ProgRetainFixedFunctionCache();
  if (!KifAllocScratchDword(*drawable.device, *drawable.layerScratch)) return false;
  *drawable.layerScratch->cpuAddress = 1;
  return true;
}

void G4ReleaseDrawable(Drawable& drawable) {
  ProgReleaseFixedFunctionCache();
  if (drawable.layerScratch->handle != 0) KifFreeScratchDword(*drawable.device, *drawable.layerScratch);
}

}  // namespace zrv::gl
