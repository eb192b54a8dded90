#include "opengl/texture/rect/rectangle_writer.h"

#include <cstring>

#include "opengl/core/query/fog.h"
#include "opengl/frontend/context.h"
#include "opengl/texture/rect/framebuffer.h"

namespace zrv::gl {
namespace {

SpanPipeline BuildPipeline(const GlContext& ctx, ImageDescriptor& descriptor) {
  descriptor.destination = {};
  PixDescribeSpans(ctx, descriptor.destination, PixBufferFormatFor(ctx, descriptor.source.format),
                   descriptor.source.type == GL_UNSIGNED_INT);
  PixComputeImageStart(descriptor);
  descriptor.clampColors = !ctx.format.floatColor || descriptor.source.format == GL_DEPTH_COMPONENT;
  return PixBuildSpanPipeline(ctx, descriptor);
}

// A fragment is tested once, however many buffers it goes to.
void StoreInEveryDrawBuffer(SwColorBufferRecord& active, const SwFragment& fragment) {
  for (SwColorBufferRecord* record : active.context->surfaces.DrawSurfaces) {
    if (record) record->WritePixel(*record, fragment);
  }
}

Color InBufferUnits(const GlContext& ctx, Color color) {
  for (size_t channel = 0; channel < color.size(); ++channel) color[channel] *= ctx.scaling.bufferScale[channel];
  return color;
}

Color RasterColor(const GlContext& ctx) {
  const Color& color = ctx.raster.RasterVertex.frontColor;
  return ctx.format.colorIndex ? color : InBufferUnits(ctx, color);
}

SamplePoint RasterSamplePoint(const GlContext& ctx, uint32_t unit) {
  const Vec4& strq = ctx.raster.RasterVertex.texCoord[unit];
  const float inverse = strq[kW] != 0.0f ? 1.0f / strq[kW] : 0.0f;
  return {strq[kX] * inverse, strq[kY] * inverse, strq[kZ] * inverse, 1.0f};
}

}  // namespace

RectangleWriter::RectangleWriter(GlContext& ctx, ImageDescriptor& descriptor)
    : ctx_(ctx),
      descriptor_(descriptor),
      pipeline_(BuildPipeline(ctx, descriptor)),
      columns_(ZoomAxis::Columns(descriptor)),
      rows_(ZoomAxis::Rows(descriptor)),
      area_(DrawnArea(descriptor)),
      savedStore_(ctx.pipeline.FragmentProcUnclipped) {
  if (ctx.drawBuffers.DrawBufferMask > 1) ctx.pipeline.FragmentProcUnclipped = StoreInEveryDrawBuffer;

  const GLenum format = descriptor.destination.format;
  if (format == GL_DEPTH_COMPONENT) CallIfSet(ctx.layer.InvalidateFastDepthClear, ctx);
  if (format == GL_STENCIL_INDEX) ctx.frame.stencilWrittenByCpu = true;
  PixExposeDepthStencil(ctx, format, area_);
}

RectangleWriter::~RectangleWriter() { ctx_.pipeline.FragmentProcUnclipped = savedStore_; }

Rect RectangleWriter::AreaOfRow(int32_t sourceRow) const {
  const int32_t begin = rows_.Edge(sourceRow), end = rows_.Edge(sourceRow + 1);
  return area_.Intersection({area_.left, std::min(begin, end), area_.right, std::max(begin, end)});
}

void RectangleWriter::DrawRow(int32_t sourceRow, const std::byte* pixels) const {
  const Rect row = AreaOfRow(sourceRow);
  if (row.Empty()) return;

  SpanBuffer gathered, values;
  for (int32_t left = row.left; left < row.right; left += kSpanPixels) {
    const Rect part{left, row.top, std::min(left + kSpanPixels, row.right), row.bottom};
    pipeline_.ConvertRow(Gather(pixels, left, part.Width(), gathered), values.data(), part.Width());
    if (descriptor_.destination.format == GL_STENCIL_INDEX) {
      WriteStencil(values.data(), part);
    } else {
      WriteFragments(values.data(), part);
    }
  }
}

// The source pixel of each column. Picking them first leaves the stages and the writers knowing nothing of the zoom.
const std::byte* RectangleWriter::Gather(const std::byte* pixels, int32_t left, int32_t count,
                                         SpanBuffer& gathered) const {
  const SourceLayout& source = descriptor_.source;
  if (descriptor_.zoomX == 1.0f) return pixels + source.BytesBefore(left - area_.left);

  if (source.type != GL_BITMAP) {
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(&gathered[source.BytesBefore(i)], pixels + source.BytesBefore(columns_.SourceOf(left + i)),
                  source.groupSize);
    }
    return gathered.data();
  }

  std::fill_n(gathered.begin(), source.BytesBefore(source.bitOffset + count) + 1, std::byte{0});
  for (int32_t i = 0; i < count; ++i) {
    const int64_t from = int64_t{source.bitOffset} + columns_.SourceOf(left + i), to = source.bitOffset + i;
    if ((pixels[source.BytesBefore(from)] & BitmapMask(from, source.lsbFirst)) != std::byte{0}) {
      gathered[source.BytesBefore(to)] |= BitmapMask(to, source.lsbFirst);
    }
  }
  return gathered.data();
}

void RectangleWriter::WriteStencil(const std::byte* values, const Rect& area) const {
  SwStencilBufferRecord& stencil = ctx_.buffers.stencil;
  const uint32_t mask = LowBits(ctx_.format.stencilBits);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    for (int32_t x = area.left; x < area.right; ++x) {
      stencil.WriteStencilMasked(stencil, x, y, LoadAt<uint32_t>(values, x - area.left) & mask);
    }
  }
}

void RectangleWriter::WriteFragments(const std::byte* values, const Rect& area) const {
  std::array<SwFragment, kSpanPixels> storage;
  const std::span fragments(storage.data(), area.Width());
  MakeFragments(values, fragments);
  Shade(fragments);

  // Without a draw buffer, the tests still need a record to find their context by.
  SwColorBufferRecord& buffer = ctx_.surfaces.ActiveColorBuffer ? *ctx_.surfaces.ActiveColorBuffer : ctx_.buffers.frontLeft;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    int32_t x = area.left;
    for (SwFragment& fragment : fragments) {
      fragment.x = x++;
      fragment.y = y;
      ctx_.pipeline.FragmentProc(buffer, fragment);
    }
  }
}

void RectangleWriter::MakeFragments(const std::byte* values, std::span<SwFragment> fragments) const {
  const auto fill = [&]<typename Value>(Value, auto make) {
    for (size_t i = 0; i < fragments.size(); ++i) fragments[i] = make(LoadAt<Value>(values, i));
  };
  const ImageLayout& layout = descriptor_.destination;
  const SwDepthBufferRecord& depth = ctx_.buffers.depth;
  const uint32_t z = descriptor_.rasterDepth;
  const Color rasterColor = RasterColor(ctx_);

  if (layout.format == GL_RGBA) {
    fill(Color{}, [&](const Color& color) { return SwFragment{.z = z, .color = InBufferUnits(ctx_, color)}; });
  } else if (layout.format == GL_COLOR_INDEX) {
    fill(uint32_t{}, [&, mask = LowBits(ctx_.format.indexBits)](uint32_t index) {
      return SwFragment{.z = z, .color = {static_cast<float>(index & mask)}};
    });
  } else if (layout.type == GL_UNSIGNED_INT) {
    fill(uint32_t{}, [&, shift = PixWholeDepthShift(depth)](uint32_t value) {
      return SwFragment{.z = value >> shift << depth.shift, .color = rasterColor};
    });
  } else {
    fill(float{}, [&](float value) {
      return SwFragment{.z = SaturatingCast<uint32_t>(double{value} * depth.maximum), .color = rasterColor};
    });
  }
}

// Every fragment has the texture coordinates and the fog distance of the raster position.
void RectangleWriter::Shade(std::span<SwFragment> fragments) const {
  for (uint32_t unit = 0; unit < kTextureCoordSlots; ++unit) {
    const TextureSampler& sampler = ctx_.texture.samplers[unit];
    if (!HasBit(ctx_.pipeline.texturedUnits, unit) || !sampler.TexApplyProc) continue;
    const SamplePoint point = RasterSamplePoint(ctx_, unit);
    for (SwFragment& fragment : fragments) sampler.TexApplyProc(sampler, fragment.color, point);
  }
  if (!ctx_.procs.FogFragmentColor) return;
  const float distance = CoreFogDistance(ctx_, ctx_.raster.RasterVertex);
  for (SwFragment& fragment : fragments) ctx_.procs.FogFragmentColor(ctx_, fragment.color, distance);
}

}  // namespace zrv::gl
