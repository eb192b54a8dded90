/*
 * Connects the layer to a context and to a drawable by filling their tables of procedures, through
 * which it is then reached. G1AttachContext comes first: it builds the layer's state and sets the
 * slots for the command buffer, the patch list and the context's start and end. The rest is left
 * to G1InitContext, which runs through the InitContext slot, writes the first registers, sets the
 * limits and installs the procedures for state, surfaces, textures and pixels. A drawable gets its
 * own record from G1InitDrawable, which needs no context.
 */
#include "opengl/layers/g1/attach.h"

#include "common/boards.h"
#include "common/fixed_text.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/state_change.h"
#include "opengl/frontend/services/context_strings.h"
#include "opengl/frontend/services/drawable_services.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/blit.h"
#include "opengl/layers/common/generic_procs.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/occlusion.h"
#include "opengl/layers/common/tiling.h"
#include "opengl/layers/g1/draw_paths.h"
#include "opengl/layers/g1/emit.h"
#include "opengl/layers/g1/hooks.h"
#include "opengl/layers/g1/pixels.h"
#include "opengl/layers/g1/quads.h"
#include "opengl/layers/g1/texture_drawing.h"
#include "opengl/layers/g1/texture_memory.h"
#include "opengl/layers/g1/texture_words.h"
#include "opengl/state/context_settings.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/path_state.h"
#include "opengl/state/texture_state.h"
#include "opengl/texture/object/texture_memory.h"

namespace zrv::gl {
namespace {

using namespace g1;

// In bytes, 256 KiB: the data buffer's ceiling, while the first request is for one
// kDataBufferStep.
constexpr uint32_t kLargestDataBuffer = 0x40000;

void G1AllocateCommandBuffer(GlContext& ctx) {
  DataStreamState& data = Hw(ctx).data;
  data.ceilingBytes = kLargestDataBuffer;
  data.requestedBytes = kDataBufferStep;
  HwAllocateCommandBuffer(ctx);
}

// The reservation covers exactly the three single-register packets below, so another write here
// needs a larger count. The depth address goes out from the shadow, ahead of the two cache
// flushes. With forceSoftware set, nothing is put into the stream.
void G1FlushRenderCaches(GlContext& ctx) {
  if (ctx.settings->forceSoftware) return;
  PacketWriter out = ReservePackets(ctx, SingleRegisterWords(3));
  out.Write(kDepthAddress, G1(ctx).shadow.depthAddress);
  out.Write(depth_cache::kRegister, depth_cache::kFlushAndFree);
  out.Write(destination_cache::kRegister, destination_cache::kFlushAndFree);
}

// A suffix brings its own leading space, so that it can be appended straight to the model; a board
// without one gives an empty string, not null. For kVireo5200 the revision decides: 2 gives "
// Prototype", 3 " LE", 4 nothing, and 5 or above " SE".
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

// Clears the string first, so that a repeated call builds it afresh instead of adding to it. The
// order of the appends is the order of the text.
void G1GetRendererString(GlContext& ctx) {
  const KifAdapterInfo& adapter = ctx.drawable->adapter;
  ctx.rendererString->Clear();
  ctx.rendererString->Append(FindBoard(adapter.boardId)->model);
  ctx.rendererString->Append(ModelSuffixOf(adapter));
  ctx.rendererString->Append(adapter.wideMemory ? " DDR" : " SDR");
  IcdAppendProcessorSuffix(ctx);
}

// The value is read, widened and written back, so the register's other bits stay as they were:
// 0x11 with bits 0x20 becomes 0x31. If the read fails nothing is written, as those other bits
// would be unknown.
void SetRegisterBits(GlContext& ctx, Register reg, uint32_t bits) {
  if (uint32_t value = 0; IcdReadRegisterByEscape(*ctx.drawable, reg.index, value))
    WriteRegisters(ctx, reg, value | bits);
}

void G1InitRegisterDefaults(GlContext& ctx) {
  if (ctx.settings->forceSoftware) return;
  if (ctx.settings->readRegisterDefaults) {
    SetRegisterBits(ctx, kReg09A5, Bit<5>::kMask);
    SetRegisterBits(ctx, kReg0C94, Bit<25>::kMask);
  }
  // Written whole, without a read first, so the setting has to supply all of the register's bits.
  WriteRegisters(ctx, kReg0C98, uint32_t{ctx.settings->startUpControl});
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
  ctx.texture->texelOrderBgra = true;
  ctx.texture->bumpUnitCount = 1;
  ctx.texture->bumpUnitEnums = {GL_TEXTURE2};
}

void InstallStateProcs(LayerProcSlots& slots) {
  slots.GetRendererString = G1GetRendererString;
  slots.FlushRenderCaches = G1FlushRenderCaches;
  slots.EmitFullState = G1EmitFullState;
  slots.EmitDirtyState = G1EmitDirtyState;
  slots.EmitPerDrawState = G1EmitPerDrawState;
  slots.EmitTextureUnitControl = G1EmitTextureUnitControl;
  slots.UpdateDrawSurface = G1UpdateDrawSurface;
  slots.UpdateBlendControl = G1UpdateBlendControl;
  slots.SetLineStippleMode = G1SetLineStippleMode;
}

void InstallSurfaceProcs(LayerProcSlots& slots) {
  slots.FillBufferRect = G1FillBufferRect;
  slots.Clear = G1Clear;
  slots.ClearWithQuad = G1ClearWithQuad;
  slots.DrawScreenQuad = G1DrawScreenQuad;
  slots.InvalidateFastDepthClear = HwEmptyProc;
  slots.EmitBlitSetup = G1EmitBlit;
  slots.EmitSurfaceCopy = G1EmitSurfaceCopy;
  // One procedure serves drawing and reading, and the next line shares another between depth and
  // stencil, so a change to either reaches both of its slots.
  slots.GetPixelAddress = slots.GetReadPixelAddress = G1GetPixelAddress;
  slots.GetDepthAddress = slots.GetStencilAddress = G1GetDepthAddress;
}

void G1InitContext(GlContext& ctx) {
  G1InitRegisterDefaults(ctx);
  SetLimits(ctx);
  G1InstallStateHooks(ctx);
  InstallStateProcs(*ctx.layer);
  InstallSurfaceProcs(*ctx.layer);
  G1InstallTextureProcs(*ctx.layer);
  G1InstallPixelProcs(ctx);
  HwInstallOcclusionProcs(ctx);
  // The second generation's procedure serves here unchanged, so an edit to it affects this layer
  // too.
  ctx.layer->UpdateObjectBuffer = G2UpdateObjectBuffer;

  // Changes the shadow alone; this line sends no register write.
  if (!ctx.settings->fineSubPixels) G1(ctx).shadow.setupControl = setup_control::kInitialCoarseSubPixels;
  ctx.path->BoundTexturesValid = true;
  CoreMarkAllLightingParts(ctx);
  G1InitDrawPaths(ctx);
}

}  // namespace

// Has to stay the size of the type that G1AttachContext constructs and the DestroyContext slot
// destroys.
size_t G1GetContextSize() { return sizeof(G1State); }

size_t G1GetTextureDataSize() { return sizeof(TextureWords); }

void G1InstallTextureProcs(LayerProcSlots& slots) {
  slots.SetTextureMinFilter = G1SetTextureMinFilter;
  slots.SetTextureMagFilter = G1SetTextureMagFilter;
  slots.SetTextureWrapS = G1SetTextureWrapS;
  slots.SetTextureWrapT = G1SetTextureWrapT;
  slots.SetTextureWrapR = G1SetTextureWrapR;
  slots.SetTextureBorderColor = G1SetTextureBorderColor;
  slots.SetTextureLodBias = G1SetTextureLodBias;
  slots.ApplyTextureParameters = G1ApplyTextureParameters;
  slots.SetTextureFormat = G1SetTextureFormat;
  slots.SetTextureLevelOffset = G1SetTextureLevelOffset;
  slots.SetTextureLevelRange = G1SetTextureLevelRange;
  slots.SetTextureSizeLog2 = G1SetTextureSizeLog2;
  slots.SetCubeFaceOffset = G1SetCubeFaceOffset;
  slots.SetTextureTiling = G1SetTextureTiling;
  slots.CopyTextureHardwareState = G1CopyTextureHardwareState;

  slots.ValidateBoundTextures = TexValidateBoundTextures;
  slots.GetTextureLayout = G1GetTextureLayout;
  slots.ComputeTextureVideoSize = G1ComputeTextureSize;
  slots.LoadTextureImage = G1LoadTextureLevel;
  slots.UploadTextureLevels2D = TexUploadLevels2D;
  slots.UploadTextureLevels3D = G1UploadTextureImage;
  slots.UploadTextureLevelsCube = G1UploadTextureSubImage;
  slots.FinishTextureLevels = G1FinishTextureLevels;
  slots.ReadBackTextureImage = G1MakeTextureResident;
  slots.WriteTextureLevel = G1WriteTextureLevel;
  slots.WriteTextureSlice = G1WriteTextureSlice;
  slots.GenerateMipmaps = G1GenerateMipmaps;
}

// The state has to be constructed first, as the patch list is a part of it. The slots are filled
// before that list is allocated, the one step whose failure is reported, so DestroyContext is
// already in place when this returns false.
bool G1AttachContext(GlContext& ctx) {
  G1State& state = ConstructLayerState<G1State>(ctx);
  LayerProcSlots& slots = *ctx.layer;
  slots.InitContext = G1InitContext;
  slots.DiscardCaches = HwFreeSmoothPointTexture;
  slots.DestroyContext = DestroyLayerState<G1State>;
  slots.AllocateCommandBuffer = G1AllocateCommandBuffer;
  slots.ReallocateCommandBuffer = G1ReallocateCommandBuffer;
  slots.ReleaseCommandBuffer = HwDiscardCommandBuffer;
  slots.ReserveCommandSpace = HwEnsureCommandBufferSpace;
  slots.ResetPatchList = G1ResetPatchList;
  slots.ApplyPatchList = G1ApplyPatchList;
  return state.patches.Allocate(kCommandBufferBytes);
}

void G1InitDrawable(Drawable& drawable) {
  // Assigns the whole record at once: a field left out of the list gets its default instead of
  // keeping an older value, and the names have to follow the order of their declaration. Counted
  // from 0, entries 0 and 1 of the scales leave the size as it is, entry 2 scales by 1 and 2, and
  // entry 3 by 1.5 both ways.
  drawable.layer = {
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
