// The pixel transfer: scales, biases, maps and the colour matrix.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/ancillary_format.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/transform_state.h"
#include "opengl/texture/span/stages.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// The furthest that a 32-bit integer can be shifted.
constexpr int32_t kLargestShift = 31;

// Rounds to the nearest entry: in a map of 256, 0.5 gives 255 * 0.5 + 0.5 = 128. Values outside
// [0, 1], which scale and bias may produce, take the first or last entry. The map must have at
// least one entry, or the bounds of the clamp would be reversed.
float LookUpComponent(const PixelMap& map, float value) {
  const int32_t last = map.size - 1;
  return map.values[std::clamp(SaturatingCast<int32_t>(static_cast<float>(last) * value + 0.5f), 0, last)];
}

// The size of a map that indices address is a power of two.
int32_t EntryOf(const PixelMap& map, int32_t index) { return index & (map.size - 1); }

// Leaves the result unclamped, so that a later step still sees what lies outside [0, 1].
Color ScaleAndBias(Color color, const Color& scale, const Color& bias) {
  for (size_t channel = 0; channel < color.size(); ++channel) {
    color[channel] = color[channel] * scale[channel] + bias[channel];
  }
  return color;
}

Color Transform(const MatrixRecord& matrix, const Color& color) {
  Color product{};
  for (size_t row = 0; row < product.size(); ++row) {
    for (size_t column = 0; column < color.size(); ++column) product[row] += matrix.At(row, column) * color[column];
  }
  return product;
}

// The order is fixed: scale and bias, maps, matrix, then the scale and bias that follow the
// matrix. The two switches are template parameters so that the loop over the pixels need not test
// them.
template <bool kMaps, bool kMatrix>
void ModifyColors(const GlContext& ctx, const std::byte* in, std::byte* out, size_t count) {
  const PixelTransferState& transfer = ctx.pixel->transfer;
  const MatrixRecord& matrix = ctx.transform->ColorMatrix().matrix;
  // Read as an array by channel, which needs the maps for green, blue and alpha to lie directly
  // behind this one, in that order.
  const PixelMap* maps = &ctx.pixel->Map(GL_PIXEL_MAP_R_TO_R);

  TransformSpan<Color>(in, out, count, [&](Color color) {
    color = ScaleAndBias(color, transfer.colorScale, transfer.colorBias);
    if constexpr (kMaps) {
      for (size_t channel = 0; channel < color.size(); ++channel) {
        color[channel] = LookUpComponent(maps[channel], color[channel]);
      }
    }
    if constexpr (kMatrix) {
      color = ScaleAndBias(Transform(matrix, color), transfer.postColorMatrixScale, transfer.postColorMatrixBias);
    }
    // The pipeline adds no clamp of its own when a transfer runs, and relies on this one.
    for (float& value : color) value = ClampToUnit(value);
    return color;
  });
}

// GL_INDEX_SHIFT and GL_INDEX_OFFSET, for a buffer of so many bits. Without a buffer nothing limits the shift.
class IndexArithmetic {
 public:
  // A shift to the right stops at 31 bits. One to the left that exceeds the limit is first taken
  // modulo 32 and then cut to the limit: with 8 bits, 33 becomes 1, while 12 and 40 both become 8.
  IndexArithmetic(const PixelTransferState& transfer, int32_t bufferBits)
      : shift_(std::max(transfer.indexShift, -kLargestShift)), offset_(static_cast<uint32_t>(transfer.indexOffset)) {
    const int32_t limit = bufferBits > 0 ? std::min(bufferBits, kLargestShift) : kLargestShift;
    if (shift_ > limit) shift_ = std::min(shift_ & kLargestShift, limit);
  }

  // The offset is added unsigned, so that it wraps around where a signed sum would overflow. With
  // a shift of 2 and an offset of 3, index 5 gives 23.
  int32_t operator()(int32_t index) const {
    const int32_t shifted = shift_ >= 0 ? index << shift_ : index >> -shift_;
    return static_cast<int32_t>(static_cast<uint32_t>(shifted) + offset_);
  }

 private:
  int32_t shift_;
  uint32_t offset_;
};

// The map is addressed by the index after shift and offset, and only its low bits count: in a map
// of 256 entries, 300 reads entry 44.
void ModifyIndices(const IndexArithmetic& adjust, const PixelMap* map, const std::byte* in, std::byte* out,
                   size_t count) {
  if (!map) return TransformSpan<int32_t>(in, out, count, adjust);
  TransformSpan<int32_t>(in, out, count, [&](int32_t index) { return map->indices[EntryOf(*map, adjust(index))]; });
}

}  // namespace

void PixModifyRgba(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const GlContext& ctx = environment.ctx;
  const bool matrix = PixColorMatrixActive(ctx);
  if (ctx.pixel->transfer.mapColor) {
    (matrix ? ModifyColors<true, true> : ModifyColors<true, false>)(ctx, in, out, count);
  } else {
    (matrix ? ModifyColors<false, true> : ModifyColors<false, false>)(ctx, in, out, count);
  }
}

// Takes one float a pixel, not a colour, and so runs on the depth component before any expansion
// to RGBA.
void PixModifyDepth(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const PixelTransferState& transfer = environment.ctx.pixel->transfer;
  TransformSpan<float>(in, out, count,
                       [&](float depth) { return ClampToUnit(depth * transfer.depthScale + transfer.depthBias); });
}

void PixModifyStencil(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const PixelState& pixel = *environment.ctx.pixel;
  ModifyIndices({pixel.transfer, environment.ctx.ancillaryFormat->stencilBits},
                pixel.transfer.mapStencil ? &pixel.Map(GL_PIXEL_MAP_S_TO_S) : nullptr, in, out, count);
}

// The colour maps' switch governs this map too; stencil indices have a switch of their own.
void PixModifyIndex(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const PixelState& pixel = *environment.ctx.pixel;
  ModifyIndices({pixel.transfer, environment.ctx.colorModeFormat->indexBits},
                pixel.transfer.mapColor ? &pixel.Map(GL_PIXEL_MAP_I_TO_I) : nullptr, in, out, count);
}

// Applies shift and offset itself, so PixModifyIndex must not run before it. The maps are used
// whether or not colour mapping is on, as they are what turns an index into a colour.
void PixIndexToRgba(const StageEnvironment& environment, const std::byte* in, std::byte* out, size_t count) {
  const GlContext& ctx = environment.ctx;
  // In an RGBA context there is no index buffer, and 0 bits leave the shift its full range.
  const IndexArithmetic adjust(ctx.pixel->transfer,
                               ctx.colorModeFormat->colorIndex ? ctx.colorModeFormat->indexBits : 0);
  const PixelMap* maps = &ctx.pixel->Map(GL_PIXEL_MAP_I_TO_R);
  TransformSpan<int32_t>(in, out, count, [&](int32_t index) {
    index = adjust(index);
    Color color;
    for (size_t channel = 0; channel < color.size(); ++channel) {
      // Each map is masked by its own size, since the four may differ in length.
      color[channel] = maps[channel].values[EntryOf(maps[channel], index)];
    }
    return color;
  });
}

}  // namespace zrv::gl
