// Turns the rows of an image into fragments, zoomed, and hands them to the software pipeline.
#pragma once

#include "opengl/texture/rect/span_renderers.h"
#include "opengl/texture/rect/zoom.h"
#include "opengl/texture/span/pipeline.h"

namespace zrv::gl {

class RectangleWriter {
 public:
  // The descriptor is clipped and its source complete; the writer describes the destination. It lives inside a
  // CpuAccess.
  RectangleWriter(GlContext& ctx, ImageDescriptor& descriptor);
  RectangleWriter(const RectangleWriter&) = delete;
  RectangleWriter& operator=(const RectangleWriter&) = delete;

  // The device pixels that a source row covers, empty for a row that a shrinking zoom drops.
  Rect AreaOfRow(int32_t sourceRow) const;
  bool Shows(int32_t sourceRow) const { return !AreaOfRow(sourceRow).Empty(); }

  // `pixels` is the row in the descriptor's source layout.
  void DrawRow(int32_t sourceRow, const std::byte* pixels) const;

 private:
  const std::byte* Gather(const std::byte* pixels, int32_t left, int32_t count, SpanBuffer& gathered) const;

  GlContext& ctx_;
  const ImageDescriptor& descriptor_;
  SpanPipeline pipeline_;
  SpanRenderer lookupRenderer_;  // takes the place of the pipeline and the writer, if there is one
  SpanRenderer spanWriter_;
  ZoomAxis columns_;
  ZoomAxis rows_;
  Rect area_;
};

}  // namespace zrv::gl
