#include "opengl/texture/span/image_transfer.h"

#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/state/proc_slots.h"
#include "opengl/texture/span/pipeline.h"

namespace zrv::gl {
namespace {

void TransferSlice(const GlContext& ctx, const ImageDescriptor& descriptor, const SpanPipeline& pipeline,
                   const std::byte* in, std::byte* out) {
  const ptrdiff_t inStride = descriptor.source.rowStride, outStride = descriptor.destination.rowStride;
  if (pipeline.IsCopy() && inStride == outStride && inStride == descriptor.source.BytesBefore(descriptor.width)) {
    return ctx.procs->CopyMemoryBlock(out, in, inStride * descriptor.height);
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
