#include "opengl/layers/g4/state/surface_hooks.h"

#include <algorithm>
#include <array>

#include "opengl/base/limits.h"
#include "opengl/base/rect.h"
#include "opengl/base/surface_format.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g4/g4_context.h"
#include "opengl/layers/g4/registers.h"
#include "opengl/layers/g4/state/state_words.h"
#include "opengl/layers/g4/surface/address.h"
#include "opengl/lwp/format_codes.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/depth_state.h"
#include "opengl/state/fragment_enables.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/window_mapping.h"

namespace zrv::gl {
namespace {

using namespace g4;

struct FormatCodes {
  uint32_t surface;
  uint32_t color;
  uint32_t texture;
};

constexpr std::array<FormatCodes, 17> kFormatCodes{
    {{2, kLwpSurfaceLuminance8, kLwpTexLuminance8},
     {kSurfaceArgb1555, kLwpSurface1555, kLwpTex1555Bgra},
     {kSurfaceRgb565, kLwpSurface565, kLwpTex565Bgrx},
     {5, kLwpSurface8888NoAlpha, kLwpTex8888Bgrx},
     {kSurfaceArgb8888, kLwpSurface8888, kLwpTex8888Bgra},
     {kSurfaceArgb4444, kLwpSurface4444, kLwpTex4444Bgra},
     {16, kLwpSurfaceLuminance16, kLwpTexLuminance16},
     {kSurfaceArgb16, kLwpSurface16161616, kLwpTex16161616},
     {18, kLwpSurface1616, kLwpTex1616Rgxx},
     {19, kLwpSurfaceLuminanceAlpha88, kLwpTexLuminanceAlpha88},
     {20, kLwpSurface16Float, kLwpTex16Float},
     {kSurfaceArgb16Float, kLwpSurface16161616Float, kLwpTex16161616Float},
     {kSurfaceArgb32Float, kLwpSurface32323232Float, kLwpTex32323232Float},
     {23, kLwpSurface1616Float, kLwpTex1616Float},
     {24, kLwpSurface3232Float, kLwpTex3232Float},
     {25, kLwpSurface32Float, kLwpTex32Float},
     {29, 0, kSurface29TextureFormat}}};

const FormatCodes* FindFormat(uint32_t surfaceFormat) {
  const auto* row = std::ranges::find(kFormatCodes, surfaceFormat, &FormatCodes::surface);
  return row == kFormatCodes.end() ? nullptr : row;
}

void Set(const GlContext& ctx, uint32_t word, uint32_t value) { G4SetStateWord(*G4(ctx).stateSet, word, value); }
void SetFloat(const GlContext& ctx, uint32_t word, float value) { G4SetStateFloat(*G4(ctx).stateSet, word, value); }

// The drawable's viewport transform, in the coordinates of its own first pixel.
void WriteViewport(GlContext& ctx) {
  const WindowMapping& mapping = *ctx.mapping;
  const std::array<float, 6> words{mapping.ViewportScale[0], mapping.ViewportCentreRelative[0],
                                   mapping.ViewportScale[1], mapping.ViewportCentreRelative[1],
                                   mapping.ViewportScale[2], mapping.ViewportCentre[2]};
  for (uint32_t i = 0; i < words.size(); ++i) SetFloat(ctx, lwp_word::kViewport + i, words[i]);
}

}  // namespace

uint32_t G4DrawableAddress(const DrawableBuffer& buffer) {
  return buffer.gpuAddress + static_cast<uint32_t>(buffer.address - buffer.base);
}

uint32_t G4ColorFormatCode(uint32_t surfaceFormat) {
  const FormatCodes* row = FindFormat(surfaceFormat);
  return row != nullptr ? row->color : kG4NoColorFormat;
}

uint32_t G4SurfaceTextureFormatCode(uint32_t surfaceFormat) {
  const FormatCodes* row = FindFormat(surfaceFormat);
  return row != nullptr ? row->texture : kG4NoColorFormat;
}

namespace {

// The colour targets: the buffer drawn, or both halves of GL_FRONT_AND_BACK.
void WriteColorTargets(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  const DrawableBuffer* first = &HwColorBuffer(ctx);
  const DrawableBuffer* second = nullptr;
  if (ctx.surfaces->DrawFrontAndBack) {
    first = ctx.drawable->frontLeft;
    second = ctx.drawable->backLeft;
  }
  state.colorBaseAddress = G4DrawableAddress(*first);
  state.loadedColorAddress = state.colorBaseAddress;
  state.colorFormat = G4ColorFormatCode(first->format);
  state.colorPitch = static_cast<uint32_t>(first->pitchPixels);
  state.colorHeight = static_cast<uint32_t>(first->height);
  // The card lays its targets out in tiles only where the memory was given so; a buffer seen linear is drawn in rows.
  state.colorSurfaceFlag = first->tiling != 0 ? 1 : 0;
  Set(ctx, lwp_word::kColorAddress, state.colorBaseAddress);
  Set(ctx, lwp_word::kColorTargetsTiled, state.colorSurfaceFlag);
  Set(ctx, lwp_word::kWord1012, 1);
  SetFloat(ctx, lwp_word::kWord1011, 0.0f);
  Set(ctx, lwp_word::kColorFormat, state.colorFormat);
  SetFloat(ctx, lwp_word::kColorWord1015, 0.0f);
  state.renderTargetCount = 1;
  if (second != nullptr) {
    state.colorBaseAddress2 = G4DrawableAddress(*second);
    state.colorFormat2 = G4ColorFormatCode(second->format);
    state.renderTargetCount = 2;
    Set(ctx, lwp_word::kSecondColorAddress, state.colorBaseAddress2);
    Set(ctx, lwp_word::kSecondColorFormat, state.colorFormat2);
    SetFloat(ctx, lwp_word::kSecondColorWord, 0.0f);
  }
  Set(ctx, lwp_word::kColorTargets, state.renderTargetCount);
  Set(ctx, lwp_word::kColorPitch, state.colorPitch);
  Set(ctx, lwp_word::kColorHeight, state.colorHeight);
}

// The depth target, where the drawable has a depth buffer; the words keep the last one's otherwise.
void WriteDepthTarget(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  if (depth == nullptr || !depth->Exists()) return;
  state.depthBaseAddress = G4DrawableAddress(*depth);
  state.loadedDepthAddress = state.depthBaseAddress;
  state.depthFormat = ctx.ancillaryFormat->depthBits == 16 ? kLwpDepth16
                      : ctx.ancillaryFormat->hasStencil    ? kLwpDepth24Stencil8
                                                           : kLwpDepth24;
  Set(ctx, lwp_word::kDepthAddress, state.depthBaseAddress);
  SetFloat(ctx, lwp_word::kWord31, 0.0f);
  Set(ctx, lwp_word::kDepthFormat, state.depthFormat);
  // The board keeps no auxiliary depth buffer.
  for (uint32_t w : {lwp_word::kAuxDepthA, lwp_word::kAuxDepthB, lwp_word::kAuxDepthC}) Set(ctx, w, 0);
}

}  // namespace

void G4UpdateDrawSurface(GlContext& ctx) {
  WriteViewport(ctx);
  WriteColorTargets(ctx);
  WriteDepthTarget(ctx);
  ctx.commands->DrawSurfaceValid = true;
}

bool G4TargetsLaidOutApart(const GlContext& ctx) {
  if (!ctx.surfaces->DrawFrontAndBack) return false;
  const DrawableBuffer* front = ctx.drawable->frontLeft;
  const DrawableBuffer* back = ctx.drawable->backLeft;
  if (front == nullptr || back == nullptr) return false;
  return front->pitchPixels != back->pitchPixels || front->tiling != back->tiling;
}

bool G4DrawSurfaceMoved(GlContext& ctx) {
  const G4ContextState& state = G4(ctx);
  const DrawableBuffer* depth = HwDepthBuffer(ctx);
  const uint32_t depthAddress =
      depth != nullptr && depth->Exists() ? G4DrawableAddress(*depth) : state.loadedDepthAddress;
  const DrawableBuffer& colour = ctx.surfaces->DrawFrontAndBack ? *ctx.drawable->frontLeft : HwColorBuffer(ctx);
  return G4DrawableAddress(colour) != state.loadedColorAddress || depthAddress != state.loadedDepthAddress;
}

void G4UpdateDrawBuffer(GlContext& ctx) { WriteViewport(ctx); }

// The box in the drawable's pixels, its far edges kept inside the draw surface.
void G4UpdateScissor(GlContext& ctx) {
  const DrawableBuffer& surface = HwColorBuffer(ctx);
  const Rect box = HwScissorRect(ctx);
  const int32_t left = std::max(box.left, 0);
  const int32_t top = std::max(box.top, 0);
  const int32_t right = std::min(box.right, surface.width);
  const int32_t bottom = std::min(box.bottom, surface.height);
  Set(ctx, lwp_word::kScissorLeft, static_cast<uint32_t>(left));
  Set(ctx, lwp_word::kScissorLeft + 1, static_cast<uint32_t>(top));
  Set(ctx, lwp_word::kScissorLeft + 2, static_cast<uint32_t>(std::max(right, left)));
  Set(ctx, lwp_word::kScissorLeft + 3, static_cast<uint32_t>(std::max(bottom, top)));
  Set(ctx, lwp_word::kScissorEnable,
      ctx.fragmentEnables->Has(FragmentEnable::kScissorTest) || !surface.inVideoMemory ? 1 : 0);
}

void G4UpdateRenderTarget(GlContext& ctx) {
  G4UpdateDrawSurface(ctx);
  G4UpdateScissor(ctx);
}

// Samples that lie side by side in the buffers are resolved by the card; otherwise the words turn multisampling off.
void G4UpdateMultisampleState(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  const SupersampleState& supersample = ctx.drawable->supersample;
  if (supersample.Interleaved() && HwColorBuffer(ctx).supersampled) {
    state.multisampleWords = {1, static_cast<uint32_t>(std::max(supersample.samples, 1)), 1};
    Set(ctx, lwp_word::kMultisampleOn, 1);
    Set(ctx, lwp_word::kMultisampleCount, state.multisampleWords[1]);
    Set(ctx, lwp_word::kMultisampleWord1323, 1);
    return;
  }
  state.multisampleWords[0] = 0;
  Set(ctx, lwp_word::kMultisampleOn, 0);
}

void G4EmitFullState(GlContext& ctx) {
  G4ContextState& state = G4(ctx);
  if (state.currentStateSet != nullptr)
    state.lwpClient.library->LwpSetStateSet(state.lwpClient.handle, state.currentStateSet);
}

// A buffer that was given linear memory is addressed linearly.
std::byte* G4GetPixelAddress(GlContext&, const DrawableBuffer& surface, int x, int y) {
  if (surface.tiling == 0) {
    return surface.address + ptrdiff_t{y - kWindowOrigin} * surface.pitchBytes +
           ptrdiff_t{x - kWindowOrigin} * surface.bytesPerPixel;
  }
  const auto bytes = static_cast<uint32_t>(surface.bytesPerPixel);
  const G4AddressState addressing =
      G4InitAddressState(kG4MemoryPipes, static_cast<int32_t>(bytes * kG4PixelsPerTile),
                         static_cast<uint32_t>(surface.pitchPixels), static_cast<uint32_t>(surface.height), 1, 0);
  const auto column = static_cast<uint32_t>(x - kWindowOrigin);
  const auto row = static_cast<uint32_t>(y - kWindowOrigin);
  return surface.address + G4GetSurfaceAddress(column, row, addressing);
}

}  // namespace zrv::gl
