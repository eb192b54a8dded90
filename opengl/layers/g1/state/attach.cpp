#include "opengl/layers/g1/state/attach.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "common/boards.h"
#include "common/fixed_text.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/part_marks.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/patch_list.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/texture_drawing.h"
#include "opengl/layers/common/texture_memory.h"
#include "opengl/layers/common/texture_words.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g1/pixel/quads.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/layers/g1/validate/slots.h"
#include "opengl/services/context_strings.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/path_state.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/texture_layer_traits.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g1;
using namespace texture_unit;

constexpr uint32_t kLargestDataBuffer = 0x40000;

const char* ModelSuffixOf(const KifAdapterInfo& adapter) {
  constexpr uint32_t kLeRevision = 3;
  constexpr uint32_t kSeRevision = 5;
  switch (adapter.boardId) {
    case device_id::kVireo5200:
      if (adapter.revision >= kSeRevision) return " SE";
      return adapter.revision < kLeRevision ? " Prototype" : adapter.revision == kLeRevision ? " LE" : "";
    case device_id::kVireo5100Pci: return " Teak";
    case device_id::kVireo5300Video: return " Birch";
    default: return "";
  }
}

void SetRegisterBits(GlContext& ctx, Register reg, uint32_t bits) {
  if (uint32_t value = 0; IcdReadRegisterByEscape(*ctx.drawable, reg.index, value))
    WriteRegisters(ctx, reg, value | bits);
}

void G1InitRegisterDefaults(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware) return;
  if (ctx.engineSettings->readRegisterDefaults) {
    SetRegisterBits(ctx, kReg09A5, Bit<5>::kMask);
    SetRegisterBits(ctx, kReg0C94, Bit<25>::kMask);
  }
  WriteRegisters(ctx, kReg0C98, uint32_t{ctx.engineSettings->startUpControl});
}

// The numbers of units and levels are those that a context has to begin with.
void SetLimits(GlContext& ctx) {
  ImplementationLimits& limits = *ctx.limits;
  limits.max3DTextureSize = 512;
  limits.maxTextureAnisotropy = 16;
  limits.maxTextureLodBias = 1.0f;
  limits.smoothPointSize.minimum = 0.5f;
  limits.smoothLineWidth.minimum = 0.5f;
  limits.aliasedLineWidth.maximum = 63;
  ctx.textureTraits->texelOrderBgra = true;
  ctx.textureTraits->bumpUnitCount = 1;
  ctx.textureTraits->bumpUnitEnums = {GL_TEXTURE2};
}

}  // namespace

void G1AllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = *Hw(ctx).data;
  data.ceilingBytes = kLargestDataBuffer;
  data.requestedBytes = kDataBufferStep;
  HwAllocateCommandBuffer(ctx);
}

void G1FlushRenderCaches(GlContext& ctx) {
  if (ctx.rasterPathSettings->forceSoftware) return;
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3));
  out.Write(kDepthAddress, G1(ctx).shadow.depthAddress);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);
  out.Write(destination_cache::kRegister, destination_cache::kFlushAndFree);
}

void G1GetRendererString(GlContext& ctx) {
  const KifAdapterInfo& adapter = *ctx.drawable->adapter;
  ctx.rendererString->Clear();
  ctx.rendererString->Append(FindBoard(adapter.boardId)->model);
  ctx.rendererString->Append(ModelSuffixOf(adapter));
  ctx.rendererString->Append(adapter.wideMemory ? " DDR" : " SDR");
  IcdAppendProcessorSuffix(ctx);
}

void G1InitContext(GlContext& ctx) {
  G1InitRegisterDefaults(ctx);
  SetLimits(ctx);
  G1InstallInitProcs(ctx);

  if (!ctx.engineSettings->fineSubPixels) G1(ctx).shadow.setupControl = setup_control::kInitialCoarseSubPixels;
  ctx.path->BoundTexturesValid = true;
  CoreMarkAllLightingParts(ctx);
  G1InitDrawPaths(ctx);
}

size_t G1GetContextSize() { return sizeof(G1State); }

size_t G1GetTextureDataSize() { return sizeof(TextureWords); }

bool G1AttachContext(GlContext& ctx) {
  G1State& state = ConstructLayerState<G1State>(ctx);
  G1InstallLifetimeProcs(ctx);
  if (!state.BlocksMade()) return false;
  G1InstallAttachProcs(ctx);
  return state.patches->Allocate(kCommandBufferBytes);
}

void G1InitDrawable(Drawable& drawable) {
  *drawable.layer = {
      .BlitRectOneShot = G1BlitRectOneShot,
      .CopySurfaceOneShot = G1StretchBlitRectOneShot,
      .BlitSurfaceOneShot = G1CopyRectOneShot,
      .BlitSurfaceInStream = G1CopyRect,
      .ClearDepthRegionOneShot = G1ClearDepthRegionOneShot,
      .SetColorOffsetOneShot = G1SetColorOffsetOneShot,
      .FlushDestCacheOneShot = G1FlushDestCacheOneShot,
      .SurfaceDepthAddress = G1SurfaceDepthAddress,
      .WriteFlipPackets = G1WriteFlipPackets,
      .cacheControlRegister = destination_cache::kRegister.index,
      .coordinateLimit = 2047.75f,
      .sizeLimit = 2048.0f,
      .supersampleScales = {{{1, 1}, {1, 1}, {1, 2}, {1.5f, 1.5f}, {2, 2}, {2, 2}, {2, 2}}},
  };
}

}  // namespace zrv::gl
