/*
 * Gives the pixel path processor access to the frame buffer and turns its contents into spans of
 * RGBA floats, indices or depths. A caller describes the span layout first, opens a CpuAccess, and
 * then builds a FramebufferReader, which picks the buffer, resolves supersampled colour if pixels
 * are wanted, and opens its own access where the context's does not reach. Each read swaps the
 * read drawable into the context for its duration, because the buffer records look there. Depth
 * and stencil buffers are exposed through the layer before they are read.
 */
#include "opengl/texture/rect/framebuffer.h"

#include <bit>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/depth_buffer_record.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/stencil_buffer_record.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/span/pipeline.h"
#include "opengl/texture/span/transfer_state.h"

namespace zrv::gl {
namespace {

// Records keep `maximum` scaled up by `shift`; this is the largest value a read can return. A
// maximum of 0xFFFFFF00 with a shift of 8 gives 0xFFFFFF.
uint32_t LargestStoredDepth(const SwDepthBufferRecord& depth) { return depth.maximum >> depth.shift; }

// 0 for a colour buffer.
uint32_t DepthStencilBit(GLenum bufferFormat) {
  if (bufferFormat == GL_DEPTH_COMPONENT) return SW_ACCESS_DEPTH;
  return bufferFormat == GL_STENCIL_INDEX ? SW_ACCESS_STENCIL : 0;
}

// Device coordinates carry the bias kWindowOrigin. It is taken off before the mapping and put back
// after it, as otherwise the bias would be scaled along with the position.
POINT ToSample(const Drawable& drawable, int32_t x, int32_t y) {
  if (!drawable.supersample.Scaled()) return {x, y};
  const POINT sample = KifMapToSupersampleCoords(drawable, {x - kWindowOrigin, y - kWindowOrigin},
                                                 SupersampleDirection::kTo, drawable.supersample.scale);
  return {sample.x + kWindowOrigin, sample.y + kWindowOrigin};
}

// With a positive IndexAsColor the overlay planes are read instead. Every read bit but the front
// left one then means the overlay's back buffer.
DrawableBuffer* ColorBufferOf(const GlContext& ctx, Drawable& drawable) {
  const uint32_t bit = ctx.surfaces->ReadSurfaceBit;
  if (ctx.IndexAsColor <= 0) return BufferForBit(drawable, bit);
  return bit == SW_ACCESS_FRONT_LEFT ? &drawable.overlayFront : &drawable.overlayBack;
}

}  // namespace

GLenum PixBufferFormatFor(const GlContext& ctx, GLenum format) {
  if (DepthStencilBit(format)) return format;
  return ctx.colorModeFormat->colorIndex ? GL_COLOR_INDEX : GL_RGBA;
}

void PixDescribeSpans(const GlContext& ctx, ImageLayout& layout, GLenum bufferFormat, bool wholeDepths) {
  // Whole depths need a largest value of the form 2^n - 1, so that a plain shift fills the
  // integer: 0xFFFFFF + 1 has a single bit, 1000 + 1 has not. The sum is taken in 64 bits because
  // 0xFFFFFFFF + 1 would wrap to 0.
  const bool integerDepths = bufferFormat == GL_DEPTH_COMPONENT && wholeDepths &&
                             !PixSummarizeTransfer(ctx).depthModified &&
                             std::has_single_bit(uint64_t{LargestStoredDepth(ctx.buffers->depth)} + 1);
  layout.format = bufferFormat;
  layout.type = IsIndexFormat(bufferFormat) || integerDepths ? GL_UNSIGNED_INT : GL_FLOAT;
}

// A largest depth of 0xFFFFFF has 8 leading zeros, so 0xABCDEF is later stored as 0xABCDEF00. The
// `| 1` keeps the result at 31 or less, since shifting a 32-bit value by 32 is undefined.
int32_t PixWholeDepthShift(const SwDepthBufferRecord& depth) { return std::countl_zero(LargestStoredDepth(depth) | 1); }

// Stencil drawing leaves the colour buffers out of the mask, whereas depth is added to them.
uint32_t PixDrawAccessMask(const GlContext& ctx, GLenum bufferFormat) {
  if (bufferFormat == GL_STENCIL_INDEX) return SW_ACCESS_STENCIL;
  return ctx.surfaces->DrawAccessMask | DepthStencilBit(bufferFormat);
}

uint32_t PixReadAccessMask(const GlContext& ctx, GLenum bufferFormat) {
  const uint32_t bit = DepthStencilBit(bufferFormat);
  return bit ? bit : ctx.surfaces->ReadSurfaceBit;
}

// The flush precedes the access, so that drawing already queued is in the buffers when the
// processor looks. The destructor must end the access with the same mask, which is why it is kept.
CpuAccess::CpuAccess(GlContext& ctx, uint32_t mask) : ctx_(ctx), mask_(mask) {
  ctx.procs->FlushForCpuAccess(ctx);
  ctx.procs->BeginBufferAccessProc(ctx, mask);
}

CpuAccess::~CpuAccess() { ctx_.procs->EndBufferAccessProc(ctx_, mask_); }

// The layer is made to draw a quad over the area, and the flush afterwards lets that drawing land
// before the processor touches the buffer. A colour format has no depth or stencil bit, so it
// fails the validBuffers test and returns here.
void PixExposeDepthStencil(GlContext& ctx, GLenum bufferFormat, const Rect& area) {
  const Drawable& drawable = *ctx.drawable;
  if (!ctx.layerSurfaces->DrawScreenQuad || !(drawable.validBuffers & DepthStencilBit(bufferFormat))) return;

  const Rect rect = area.Moved(-kWindowOrigin, -kWindowOrigin);
  // The drawable's height in samples, needed to flip the rectangle: with 200 rows, an area from 10
  // to 30 on an inverted drawable is drawn at y = 170 with a height of 20.
  const int32_t rows = ToSample(drawable, kWindowOrigin, kWindowOrigin + drawable.height).y - kWindowOrigin;
  ctx.layerSurfaces->DrawScreenQuad(ctx, rect.left, drawable.yInverted ? rows - rect.bottom : rect.top, rect.Width(),
                                    rect.Height());
  ctx.procs->FlushForCpuAccess(ctx);
}

void PixPrepareReadDrawable(GlContext& ctx) {
  // A context is told of changes only to the window that it draws into.
  if (ctx.readDrawable != ctx.drawable) IcdHandleWindowChange(*ctx.readDrawable);
  if (ctx.surfaces->ReadSurfaceBit != SW_ACCESS_FRONT_LEFT) return;
  KifAllocBackBuffer(*ctx.readDrawable);
  IcdSyncFrontBuffer(*ctx.readDrawable);
}

Rect PixReadArea(const GlContext& ctx, const ImageDescriptor& descriptor) {
  const auto left = static_cast<int32_t>(descriptor.readX), first = static_cast<int32_t>(descriptor.readY);
  // On an inverted drawable `readY` is the lowest row and later rows lie above it. With a first
  // row of 99 and a height of 10, the area runs from 90 up to, but not including, 100.
  const int32_t top = ctx.readDrawable->yInverted ? first - descriptor.height + 1 : first;
  return {left, top, left + descriptor.width, top + descriptor.height};
}

// The buffer records and the layer's addressing know only the context's own drawable, so the read drawable stands in
// for it while a span is read. The hardware lock keeps other threads from seeing that.
class FramebufferReader::Redirection {
 public:
  explicit Redirection(const FramebufferReader& reader)
      : ctx_(reader.ctx_),
        drawable_(std::exchange(ctx_.drawable, &reader.drawable_)),
        pixelAddress_(ctx_.layerSurfaces->GetPixelAddress) {
    // The resolve buffer is addressed by a procedure of its own. The previous one was saved above,
    // and the destructor puts it back whether or not it was replaced.
    if (reader.buffer_ == &reader.drawable_.resolve)
      ctx_.layerSurfaces->GetPixelAddress = ctx_.layerSurfaces->GetReadPixelAddress;
  }
  Redirection(const Redirection&) = delete;
  Redirection& operator=(const Redirection&) = delete;
  ~Redirection() {
    ctx_.drawable = drawable_;
    ctx_.layerSurfaces->GetPixelAddress = pixelAddress_;
  }

 private:
  GlContext& ctx_;
  Drawable* drawable_;
  PixelAddressProc pixelAddress_;
};

// `colors_` is a copy of the context's read record, so pointing it at another buffer leaves the
// context's own record alone.
FramebufferReader::FramebufferReader(GlContext& ctx, GLenum bufferFormat, Unit unit)
    : ctx_(ctx), drawable_(*ctx.readDrawable), format_(bufferFormat), colors_(*ctx.surfaces->ReadSurface) {
  const bool foreign = &drawable_ != ctx.drawable;
  if (foreign) IcdWaitForDrawable(drawable_);

  if (const uint32_t bit = DepthStencilBit(format_)) {
    buffer_ = BufferForBit(drawable_, bit);
  } else {
    FetchColorBuffer(unit);
  }
  // The surrounding CpuAccess covers the buffers of the context's drawable. One of another
  // drawable, or the resolve buffer, needs its own bracket, which the destructor closes only if it
  // was opened here.
  beganAccess_ = buffer_ && buffer_->Exists() && (foreign || buffer_ == &drawable_.resolve);
  if (beganAccess_) buffer_->Revalidate(*buffer_, drawable_);
}

FramebufferReader::~FramebufferReader() {
  if (beganAccess_) buffer_->EndCpuAccess(*buffer_, drawable_);
}

void FramebufferReader::FetchColorBuffer(Unit unit) {
  buffer_ = ColorBufferOf(ctx_, drawable_);
  if (buffer_ && buffer_->supersampled && unit == Unit::kPixels && drawable_.resolve.HasMemory()) {
    IcdCopyBufferRect(drawable_, *buffer_, nullptr, ResolveDirection::kIntoResolveBuffer);
    // The copy must have finished before the processor reads its result.
    IcdWaitForDrawable(drawable_);
    buffer_ = &drawable_.resolve;
  }
  colors_.buffer = buffer_;
  colors_.ValidateBuffer(ctx_, colors_);
}

void FramebufferReader::Expose(const ImageDescriptor& descriptor) const {
  // The quad is drawn into the context's drawable, so it can do nothing for a different read
  // drawable.
  if (&drawable_ != ctx_.drawable) return;
  const Rect area = PixReadArea(ctx_, descriptor);
  const POINT first = ToSample(drawable_, area.left, area.top), end = ToSample(drawable_, area.right, area.bottom);
  PixExposeDepthStencil(ctx_, format_, {first.x, first.y, end.x, end.y});
}

void FramebufferReader::ReadColors(int32_t x, int32_t y, Color* colors, int32_t count) const {
  const Redirection redirection(*this);
  colors_.ReadSpan(colors_, x, y, colors, count);
}

void FramebufferReader::ReadColorSpan(int32_t x, int32_t y, int32_t count, std::byte* out) const {
  const Color& toUnit = ctx_.scaling->inverseBufferScale;
  std::array<Color, kSpanPixels> colors;
  for (int32_t first = 0; first < count; first += kSpanPixels) {
    const int32_t length = std::min(count - first, kSpanPixels);
    ReadColors(x + first, y, colors.data(), length);
    for (int32_t i = 0; i < length; ++i) {
      Color& color = colors[i];
      if (format_ == GL_COLOR_INDEX) {
        // In index mode the red channel holds the index. The cast saturates because converting an
        // out-of-range float to an integer is undefined.
        StoreAt(out, first + i, SaturatingCast<uint32_t>(color[kRed]));
      } else {
        for (size_t channel = 0; channel < color.size(); ++channel) color[channel] *= toUnit[channel];
        StoreAt(out, first + i, color);
      }
    }
  }
}

// Depths and stencil values cannot be averaged, so one sample stands for its pixel.
template <typename Value, typename Reader>
void FramebufferReader::ReadSamples(int32_t x, int32_t y, int32_t count, std::byte* out, Reader read) const {
  // One redirection spans the whole loop, so `read` sees the read drawable at every pixel.
  const Redirection redirection(*this);
  for (int32_t i = 0; i < count; ++i) StoreAt<Value>(out, i, read(ToSample(drawable_, x + i, y)));
}

void FramebufferReader::ReadDepthSpan(GLenum type, int32_t x, int32_t y, int32_t count, std::byte* out) const {
  SwDepthBufferRecord depth = ctx_.buffers->depth;
  depth.buffer = buffer_;
  // A depth record without a read procedure yields 0 for every pixel.
  const auto stored = [&](POINT at) { return depth.ReadDepth ? depth.ReadDepth(depth, at.x, at.y) : 0; };
  if (type == GL_UNSIGNED_INT) {
    const int32_t shift = PixWholeDepthShift(depth);
    return ReadSamples<uint32_t>(x, y, count, out, [&](POINT at) { return stored(at) << shift; });
  }
  // The step is a double because a float cannot hold 32-bit depths exactly. The largest depth maps
  // to 1, and the minimum below stops rounding from going past it.
  const double step = 1.0 / LargestStoredDepth(depth);
  ReadSamples<float>(x, y, count, out, [&](POINT at) { return std::min(static_cast<float>(stored(at) * step), 1.0f); });
}

void FramebufferReader::Read(const ImageDescriptor& descriptor, int32_t row, int32_t first, int32_t count,
                             std::byte* out) const {
  const auto x = static_cast<int32_t>(descriptor.readX + first);
  // Image rows run upwards on an inverted drawable: with `readY` 99, row 3 is read at 96.
  const auto y = static_cast<int32_t>(descriptor.readY + (drawable_.yInverted ? -row : row));
  if (format_ == GL_DEPTH_COMPONENT) return ReadDepthSpan(descriptor.source.type, x, y, count, out);
  if (format_ != GL_STENCIL_INDEX) return ReadColorSpan(x, y, count, out);

  SwStencilBufferRecord stencil = ctx_.buffers->stencil;
  stencil.buffer = buffer_;
  ReadSamples<uint32_t>(x, y, count, out, [&](POINT at) { return stencil.ReadStencil(stencil, at.x, at.y); });
}

}  // namespace zrv::gl
