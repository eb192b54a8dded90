#include "opengl/texture/span/image_transfer.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/proc_slots.h"
#include "opengl/texture/span/pipeline.h"

namespace zrv::gl {
namespace {

// Bitmap rows start on a byte, whatever their width, so they never run on from one to the next.
bool IsTight(const ImageLayout& layout, int32_t width) {
  return layout.type != GL_BITMAP && layout.rowStride == layout.BytesBefore(width);
}

void TransferSlice(const GlContext& ctx, const ImageDescriptor& descriptor, const SpanPipeline& pipeline,
                   const std::byte* in, std::byte* out) {
  const ptrdiff_t inStride = descriptor.source.rowStride, outStride = descriptor.destination.rowStride;
  if (pipeline.IsCopy() && inStride == outStride && inStride == descriptor.source.BytesBefore(descriptor.width)) {
    return ctx.procs->CopyMemoryBlock(out, in, inStride * descriptor.height);
  }
  // Rows that follow each other without a gap on both sides are one long row to a lone stage, which then runs once
  // rather than once a row: for a small image the calls cost as much as the pixels.
  const int64_t pixels = int64_t{descriptor.width} * descriptor.height;
  if (pipeline.IsLoneStage() && IsTight(descriptor.source, descriptor.width) &&
      IsTight(descriptor.destination, descriptor.width) && pixels <= INT32_MAX) {
    return pipeline.ConvertRow(in, out, static_cast<int32_t>(pixels));
  }
  for (int32_t row = 0; row < descriptor.height; ++row) {
    pipeline.ConvertRow(in + row * inStride, out + row * outStride, descriptor.width);
  }
}

}  // namespace

void PixTransferImage(GlContext& ctx, ImageDescriptor& descriptor, bool applyTransfer) {
  const SourceLayout& source = descriptor.source;
  const DestinationLayout& destination = descriptor.destination;
  if (descriptor.width <= 0 || descriptor.height <= 0 || !source.start || !destination.start) return;

  const SpanPipeline pipeline = PixBuildSpanPipeline(ctx, descriptor, {.applyTransfer = applyTransfer});
  for (int32_t slice = 0; slice < std::max(descriptor.depth, 1); ++slice) {
    TransferSlice(ctx, descriptor, pipeline, source.start + slice * source.imageStride,
                  destination.start + slice * destination.imageStride);
  }
}

void PixTransferImageFromTexels(GlContext& ctx, ImageDescriptor& descriptor, bool applyTransfer) {
  if (IsFloatType(descriptor.source.type) && IsFloatType(descriptor.destination.type)) descriptor.clampColors = false;
  PixTransferImage(ctx, descriptor, applyTransfer);
}

}  // namespace zrv::gl
