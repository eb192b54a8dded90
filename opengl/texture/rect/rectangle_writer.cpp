/*
 * Draws image rows into the frame buffer through the software pipeline, scaled by the pixel zoom.
 * Construction describes the destination and picks the procedures; after that, each DrawRow finds
 * the device rectangle its row covers, cuts it into pieces, gathers one source pixel per column,
 * and either lets a lookup renderer draw the piece or converts it and passes it to the span
 * writer.
 */
#include "opengl/texture/rect/rectangle_writer.h"

#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/state/color_mode_format.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/texture/rect/framebuffer.h"

namespace zrv::gl {
namespace {

SpanPipeline BuildPipeline(const GlContext& ctx, ImageDescriptor& descriptor) {
  // The destination is described before anything reads it: the pipeline is built from it, and the
  // constructor's later picks depend on it too.
  descriptor.destination = {};
  PixDescribeSpans(ctx, descriptor.destination, PixBufferFormatFor(ctx, descriptor.source.format),
                   descriptor.source.type == GL_UNSIGNED_INT);
  PixComputeImageStart(descriptor);
  descriptor.clampColors = !ctx.colorModeFormat->floatColor || descriptor.source.format == GL_DEPTH_COMPONENT;
  return PixBuildSpanPipeline(ctx, descriptor);
}

}  // namespace

// Members are initialised in the order the class declares them. `pipeline_` must stay ahead of
// `lookupRenderer_` and `spanWriter_`, since building it fills in the destination they are picked
// by.
RectangleWriter::RectangleWriter(GlContext& ctx, ImageDescriptor& descriptor)
    : ctx_(ctx),
      descriptor_(descriptor),
      pipeline_(BuildPipeline(ctx, descriptor)),
      lookupRenderer_(PixPickLookupRenderer(ctx, descriptor)),
      spanWriter_(PixPickSpanWriter(descriptor)),
      columns_(ZoomAxis::Columns(descriptor)),
      rows_(ZoomAxis::Rows(descriptor)),
      area_(DrawnArea(descriptor)) {
  const GLenum format = descriptor.destination.format;
  if (format == GL_DEPTH_COMPONENT) CallIfSet(ctx.layerSurfaces->InvalidateFastDepthClear, ctx);
  if (format == GL_STENCIL_INDEX) ctx.frame->stencilWrittenByCpu = true;
  PixExposeDepthStencil(ctx, format, area_);
}

Rect RectangleWriter::AreaOfRow(int32_t sourceRow) const {
  // A negative zoom makes the edges run backwards: 10 and 7 cover rows 7 to 9. Equal edges give an
  // empty area, which DrawRow skips.
  const int32_t begin = rows_.Edge(sourceRow), end = rows_.Edge(sourceRow + 1);
  return area_.Intersection({area_.left, std::min(begin, end), area_.right, std::max(begin, end)});
}

void RectangleWriter::DrawRow(int32_t sourceRow, const std::byte* pixels) const {
  const Rect row = AreaOfRow(sourceRow);
  if (row.Empty()) return;

  SpanBuffer gathered, values;
  for (int32_t left = row.left; left < row.right; left += kSpanPixels) {
    const Rect part{left, row.top, std::min(left + kSpanPixels, row.right), row.bottom};
    const std::byte* span = Gather(pixels, left, part.Width(), gathered);
    if (lookupRenderer_) {
      lookupRenderer_(ctx_, descriptor_, span, part);
    } else {
      pipeline_.ConvertRow(span, values.data(), part.Width());
      spanWriter_(ctx_, descriptor_, values.data(), part);
    }
  }
}

// The source pixel of each column. Picking them first leaves the stages and the writers knowing nothing of the zoom.
const std::byte* RectangleWriter::Gather(const std::byte* pixels, int32_t left, int32_t count,
                                         SpanBuffer& gathered) const {
  const SourceLayout& source = descriptor_.source;
  // Unzoomed columns match source pixels one to one, so the row itself is used without a copy. The
  // offset is a multiple of kSpanPixels, as DrawRow steps by that.
  if (descriptor_.zoomX == 1.0f) return pixels + source.BytesBefore(left - area_.left);

  if (source.type != GL_BITMAP) {
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(&gathered[source.BytesBefore(i)], pixels + source.BytesBefore(columns_.SourceOf(left + i)),
                  source.groupSize);
    }
    return gathered.data();
  }

  // Bits are only ever set below, so the bytes are cleared first. The extra byte covers a last one
  // that is partly filled.
  std::fill_n(gathered.begin(), source.BytesBefore(source.bitOffset + count) + 1, std::byte{0});
  for (int32_t i = 0; i < count; ++i) {
    // The gathered bits keep the source's `bitOffset`, because the consumers read them by the same
    // source layout.
    const int64_t from = int64_t{source.bitOffset} + columns_.SourceOf(left + i), to = source.bitOffset + i;
    if ((pixels[source.BytesBefore(from)] & BitmapMask(from, source.lsbFirst)) != std::byte{0}) {
      gathered[source.BytesBefore(to)] |= BitmapMask(to, source.lsbFirst);
    }
  }
  return gathered.data();
}

}  // namespace zrv::gl
