/*
 * Carries out the accumulation operations and the clear on the processor. Each operation opens
 * access to the buffers it needs, walks the scissored part of the buffer through ForEachSpan and
 * changes the stored values span by span. Loading and accumulating scale colours up from
 * frame-buffer units. Returning leaves the inverse scale in the record and hands each span to the
 * colour records, which convert and write it.
 */
#include "opengl/swrast/buffers/accum.h"

#include <algorithm>
#include <span>

#include "common/numeric.h"
#include "opengl/context/context.h"
#include "opengl/core/state/draw_buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/drawable_buffer.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/accum_buffer_record.h"
#include "opengl/state/accum_state.h"
#include "opengl/state/color_buffer_state.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/state/window_mapping.h"
#include "opengl/swrast/buffers/access.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/span/pipeline.h"

namespace zrv::gl {
namespace {

using AccumPixel = std::array<int16_t, 4>;
constexpr float kAccumOne = INT16_MAX;

// The results stand in the order red, green, blue, alpha, which is also the order of the stored
// values. The element type follows what the function returns.
template <typename Function>
auto ByChannel(Function function) {
  return std::array{function(kRed), function(kGreen), function(kBlue), function(kAlpha)};
}

// From frame-buffer units to stored values.
float ScaleOf(const GlContext& ctx, Channel channel) { return kAccumOne / ctx.scaling->bufferScale[channel]; }

// Values that do not fit wrap round.
int16_t Stored(float value) { return static_cast<int16_t>(SaturatingCast<int32_t>(value)); }

AccumPixel Sum(const AccumPixel& a, const AccumPixel& b) {
  // The addition is done in int and then cut to 16 bits, so 32767 + 1 becomes -32768.
  return ByChannel([&](Channel c) { return static_cast<int16_t>(a[c] + b[c]); });
}

// Calls `visit(x, y, pixels)` for the rows of the scissor box, a span at a time.
template <typename Visitor>
void ForEachSpan(const SwAccumBufferRecord& record, Visitor visit) {
  GlContext& ctx = *record.context;
  // Looked at here, after the callers have opened their access. Without memory the operation does
  // nothing.
  if (!record.buffer->HasMemory()) return;
  const Bounds<int32_t>& box = ctx.mapping->WindowScissorBounds;
  // Keeps every address asked for below inside the buffer's memory.
  const Rect area = SwBufferArea(record).Intersection({box.left, box.top, box.right, box.bottom});
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; x += kSpanPixels) {
      // Only the first pixel's address is looked up. The rest of the span is taken to follow it
      // directly, eight bytes to a pixel.
      auto* pixels = reinterpret_cast<AccumPixel*>(ctx.layerSurfaces->GetReadPixelAddress(ctx, *record.buffer, x, y));
      visit(x, y, std::span(pixels, std::min(area.right - x, kSpanPixels)));
    }
  }
}

template <typename Function>
void TransformPixels(const SwAccumBufferRecord& record, Function function) {
  const CpuAccess access(*record.context, SW_ACCESS_ACCUM);
  ForEachSpan(record, [&](int32_t, int32_t, std::span<AccumPixel> pixels) {
    std::ranges::transform(pixels, pixels.begin(), function);
  });
}

template <bool kAdds>
void TakeReadBuffer(SwAccumBufferRecord& record, float value) {
  GlContext& ctx = *record.context;
  PixPrepareReadDrawable(ctx);
  // Both the buffer read and the accumulation buffer are named in a single access, which lasts for
  // the whole walk.
  const CpuAccess access(ctx, ctx.surfaces->ReadSurfaceBit | SW_ACCESS_ACCUM);
  const FramebufferReader reader(ctx, GL_RGBA, FramebufferReader::Unit::kSamples);
  // Folds the operation's value and the change of units into one factor per channel. With a buffer
  // scale of 255 and a value of 0.5, a channel of 255 comes to 16383.5 before conversion.
  const Color factors = ByChannel([&](Channel c) { return value * ScaleOf(ctx, c); });
  // Window positions count from the bottom, and the read drawable need not be as tall.
  const int32_t rowOffset = ctx.readDrawable->yInverted ? ctx.readDrawable->height - ctx.drawable->height : 0;

  std::array<Color, kSpanPixels> colors;
  ForEachSpan(record, [&](int32_t x, int32_t y, std::span<AccumPixel> pixels) {
    reader.ReadColors(x, y + rowOffset, colors.data(), static_cast<int32_t>(pixels.size()));
    for (size_t i = 0; i < pixels.size(); ++i) {
      const AccumPixel product = ByChannel([&](Channel c) { return Stored(factors[c] * colors[i][c]); });
      pixels[i] = kAdds ? Sum(pixels[i], product) : product;
    }
  });
}

// Stored values are already in their own units, so the multiplier needs no scale.
void PixAccumMultiply(SwAccumBufferRecord& record, float value) {
  TransformPixels(
      record, [=](const AccumPixel& pixel) { return ByChannel([&](Channel c) { return Stored(value * pixel[c]); }); });
}

void PixAccumAdd(SwAccumBufferRecord& record, float value) {
  const GlContext& ctx = *record.context;
  const AccumPixel addend =
      ByChannel([&](Channel c) { return Stored(value * ctx.scaling->bufferScale[c] * ScaleOf(ctx, c) + 0.5f); });
  TransformPixels(record, [&](const AccumPixel& pixel) { return Sum(pixel, addend); });
}

void PixClearAccumBuffer(SwAccumBufferRecord& record) {
  const GlContext& ctx = *record.context;
  // Here too the buffer scale cancels out: a clear value of 1 is stored as 32767 and -1 as -32767.
  const AccumPixel clear = ByChannel(
      [&](Channel c) { return Stored(ctx.scaling->bufferScale[c] * ScaleOf(ctx, c) * ctx.accum->clearValue[c]); });
  TransformPixels(record, [&](const AccumPixel&) { return clear; });
}

void PixAccumReturn(SwAccumBufferRecord& record, float value) {
  GlContext& ctx = *record.context;
  const uint32_t drawn = ctx.surfaces->DrawSurfaceMask;
  if (drawn & SW_ACCESS_FRONT_LEFT) IcdSyncFrontBuffer(*ctx.drawable);
  // The layer's own procedure is used only when all four channels are written and the software
  // path is not in force. Otherwise the rows go through the colour records, which honour the
  // colour mask.
  const bool unmasked = std::ranges::all_of(ctx.colorBuffer->colorMask, std::identity{});
  if (ctx.layerSurfaces->AccumulateRect && !ctx.path->SoftwareRasterPath && unmasked)
    return ctx.layerSurfaces->AccumulateRect(ctx, value);

  const CpuAccess access(ctx, ctx.surfaces->DrawAccessMask | SW_ACCESS_ACCUM);
  // Must be set before the walk, because the row procedure of the colour record reads it from
  // here. With a buffer scale of 255 it is 255 / 32767, so a stored 16384 comes back as about
  // 127.5.
  record.returnScale = ByChannel([&](Channel c) { return 1.0f / ScaleOf(ctx, c); });
  ForEachSpan(record, [&](int32_t x, int32_t y, std::span<AccumPixel> pixels) {
    // Every buffer being drawn to receives the same span, one set bit at a time.
    for (uint32_t buffers = drawn; buffers; buffers &= buffers - 1) {
      SwColorBufferRecord& target = CoreColorRecordOf(ctx, buffers & -buffers);
      target.ReturnAccumulationRow(target, x, y, reinterpret_cast<const int16_t*>(pixels.data()), value,
                                   static_cast<int32_t>(pixels.size()));
    }
  });
}

}  // namespace

void PixInitAccumProcs(SwAccumBufferRecord& record) {
  // Comes first because it resets the common part of the record.
  SwInitBufferRecord(record);
  record.ClearAccumBuffer = PixClearAccumBuffer;
  record.AccumAccumulate = TakeReadBuffer<true>;
  record.AccumLoad = TakeReadBuffer<false>;
  record.AccumReturn = PixAccumReturn;
  record.AccumMultiply = PixAccumMultiply;
  record.AccumAdd = PixAccumAdd;
}

}  // namespace zrv::gl
