#include "opengl/layers/g3/surface/sample_address.h"

#include <array>
#include <cstring>

#include "opengl/base/limits.h"
#include "opengl/context/context.h"
#include "opengl/context/state_change.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/surface/clear_point.h"
#include "opengl/layers/g3/surface/tiling.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/dirty_bit_b.h"
#include "opengl/state/dirty_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/surface_selection.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kFastMode = 4;
constexpr uint32_t kSlowMode = 3;

bool Multisampled(const GlContext& ctx) {
  const Drawable* drawable = ctx.drawable;
  if (drawable == nullptr || !drawable->supersample.Interleaved()) return false;
  return HwColorBuffer(ctx).supersampled;
}

// The other samples of a depth pixel, in elements of its size from the first.
struct DepthCopies {
  std::array<uint32_t, 5> elements{};
  uint32_t count = 0;
};

DepthCopies DepthCopiesOf(int32_t samples, int32_t x, int32_t y) {
  if (samples == 2) return {{4}, 1};
  if (samples == 4) return {{4, 8, 12}, 3};
  static constexpr std::array<uint32_t, 4> kPairs{64, 56, 48, 40};
  const uint32_t pair = kPairs[static_cast<uint32_t>((x >> 1) & 1) | static_cast<uint32_t>(y & 2)];
  return {{4, 8, 12, pair, pair + 4}, 5};
}

template <typename Word>
void ReplicateDepth(GlContext& ctx, int x, int y, std::byte* pixel) {
  const Drawable& drawable = *ctx.drawable;
  const DepthCopies copies = DepthCopiesOf(G3SampleCount(drawable), x - kWindowOrigin, y - kWindowOrigin);
  Word value;
  std::memcpy(&value, pixel, sizeof(Word));
  for (uint32_t i = 0; i < copies.count; ++i)
    std::memcpy(pixel + copies.elements[i] * sizeof(Word), &value, sizeof(Word));
}

// The draw that this validation goes before renders into the current buffers' samples, so a resolved buffer is
// stale from here on; a cleared one keeps its state, its single-sample buffer being resolved on write.
void MarkDrawBuffersRendered(GlContext& ctx) {
  const auto mark = [](DrawableBuffer* buffer) {
    if (buffer != nullptr && buffer->supersampled && buffer->sampleState == 1) buffer->sampleState = 2;
  };
  const Drawable& drawable = *ctx.drawable;
  if (ctx.surfaces->DrawFrontAndBack) {
    mark(drawable.frontLeft);
    mark(drawable.backLeft);
  }
  for (const SwColorBufferRecord* record : ctx.surfaces->DrawSurfaces) {
    if (record != nullptr) mark(record->buffer);
  }
}

}  // namespace

int32_t G3SampleCount(const Drawable& drawable) { return static_cast<int32_t>(drawable.supersample.scale.x); }

std::byte* G3ComputeSampleAddress(const Drawable& drawable, const DrawableBuffer& buffer, int32_t x, int32_t y) {
  const int32_t samples = G3SampleCount(drawable);
  // Samples of a 2 x 2 quad interleave in 16 bytes; quads go in blocks of 4 x 8 pixels, a row of blocks a pitch.
  const int32_t low = 2 * (y & 1) + (x & 1);
  const int32_t mid = ((x >> 1) & 1) + (y & 2);
  const int32_t block = buffer.pitchPixels * (y >> 3) + 4 * (x >> 2) + 2 * ((y >> 2) & 1);
  const ptrdiff_t offset = low + 4 * mid + ptrdiff_t{8} * samples * block;
  return buffer.address + 4 * offset;
}

std::byte* G3ComputeSampleDepthAddress(const Drawable& drawable, const DrawableBuffer& buffer, int32_t x, int32_t y) {
  const int32_t samples = G3SampleCount(drawable);
  const int32_t k = buffer.bytesPerPixel == 4 ? 2 * samples : samples;
  const int32_t c = (y & 2) | ((x >> 1) & 1);
  const int32_t shift = buffer.bytesPerPixel == 4 ? 2 : buffer.bytesPerPixel == 2 ? 1 : 0;
  const ptrdiff_t block = (((y >> 2) & 1) | ((x >> 1) & ~1)) + ptrdiff_t{buffer.pitchPixels / 2} * (y >> 3);
  const int32_t inside = ((((samples == 2 ? c << 2 : c << 3) | (y & 1)) << 1) | (x & 1)) << shift;
  return buffer.address + ptrdiff_t{k} * 32 * block + inside;
}

void G3ReplicatePixelToSamples(const Drawable& drawable, int32_t x, int32_t y, uint32_t* pixel) {
  (void)y;
  const int32_t samples = G3SampleCount(drawable);
  const bool right = (x & 2) != 0;
  const uint32_t value = pixel[0];
  pixel[right ? 12 : 20] = value;
  if (samples < 4) return;
  pixel[32] = value;
  pixel[right ? 44 : 52] = value;
  if (samples < 6) return;
  pixel[64] = value;
  pixel[right ? 76 : 84] = value;
}

std::byte* G3GetSupersamplePixelAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y) {
  return G3ComputeSampleAddress(*ctx.drawable, buffer, x - kWindowOrigin, y - kWindowOrigin);
}

std::byte* G3GetSupersampleDepthAddress(GlContext& ctx, const DrawableBuffer& buffer, int x, int y) {
  return G3ComputeSampleDepthAddress(*ctx.drawable, buffer, x - kWindowOrigin, y - kWindowOrigin);
}

void G3ReplicateColorWrite(GlContext& ctx, int x, int y, std::byte* pixel) {
  G3ReplicatePixelToSamples(*ctx.drawable, x - kWindowOrigin, y - kWindowOrigin, reinterpret_cast<uint32_t*>(pixel));
}

void G3ReplicateDepth16Write(GlContext& ctx, int x, int y, std::byte* pixel) {
  ReplicateDepth<uint16_t>(ctx, x, y, pixel);
}
void G3ReplicateDepth32Write(GlContext& ctx, int x, int y, std::byte* pixel) {
  ReplicateDepth<uint32_t>(ctx, x, y, pixel);
}

void G3SelectMultisampleProcs(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  if (Multisampled(ctx)) {
    MarkDrawBuffersRendered(ctx);
    ctx.layerSurfaces->GetPixelAddress = G3GetSupersamplePixelAddress;
    ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G3GetSupersampleDepthAddress;
    state.ColorWriteHook32 = G3ReplicateColorWrite;
    // The software stages store a pixel's first sample and hand it here, so that its other samples take it too.
    ctx.layerSurfaces->PixelWrittenHook = G3ReplicateColorWrite;
    state.DepthWriteHook16 = G3ReplicateDepth16Write;
    state.DepthWriteHook32 = G3ReplicateDepth32Write;
  } else {
    ctx.layerSurfaces->GetPixelAddress = ctx.layerSurfaces->GetReadPixelAddress;
    ctx.layerSurfaces->GetDepthAddress = ctx.layerSurfaces->GetStencilAddress = G3GetDepthAddress;
    state.ColorWriteHook32 = nullptr;
    if (ctx.layerSurfaces->PixelWrittenHook == G3ReplicateColorWrite) ctx.layerSurfaces->PixelWrittenHook = nullptr;
    state.DepthWriteHook16 = state.DepthWriteHook32 = nullptr;
  }
  // The faster mode folds GL's multisample switches into the alpha test and blending.
  const Drawable* drawable = ctx.drawable;
  if (drawable != nullptr && drawable->supersample.Interleaved() && drawable->supersample.mode == kFastMode &&
      ctx.dirty->DirtyB.Has(DirtyBitB::kMultisample)) {
    CoreMarkDirty(ctx, DirtyBitB::kAlphaTest, DirtyBitB::kBlend);
  }
  // The slower mode's alpha-to-coverage goes by the alpha test and blending.
  if (drawable != nullptr && drawable->supersample.Interleaved() && drawable->supersample.mode == kSlowMode &&
      drawable->supersample.alphaToCoverage) {
    const Flags<DirtyBitB> dirty = ctx.dirty->DirtyB;
    if (dirty.Any({DirtyBitB::kBlend, DirtyBitB::kAlphaTest})) CoreMarkDirty(ctx, DirtyBitB::kMultisample);
    if (dirty.Has(DirtyBitB::kBlend)) CoreMarkDirty(ctx, DirtyBitB::kAlphaTest);
  }
}

}  // namespace zrv::gl
