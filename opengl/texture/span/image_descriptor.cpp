/*
 * Turns pixel-store state, format and type into the strides, offsets and start address by which a
 * transfer walks through memory, and takes the placement of a drawing from the context. The work
 * is done on a descriptor that the caller fills step by step. Width and height come first, then
 * the pixel-store fields, which fall back on them, and last the completion of a layout, which
 * derives everything else. Source and destination share the same two helpers and differ only in
 * the state they load and the address they use.
 */
#include "opengl/texture/span/image_descriptor.h"

#include "common/numeric.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/raster_position.h"

namespace zrv::gl {
namespace {

// A row length or image height of 0 means the image's own, so width and height must be set by now.
// A later change to them does not reach the layout.
void LoadStoreState(ImageLayout& layout, const PixelStoreState& store, const ImageDescriptor& descriptor) {
  layout.swapBytes = store.swapBytes;
  layout.lsbFirst = store.lsbFirst;
  layout.skipPixels = store.skipPixels;
  layout.skipRows = store.skipRows;
  layout.skipImages = store.skipImages;
  layout.rowLength = store.rowLength > 0 ? store.rowLength : descriptor.width;
  layout.imageHeight = store.imageHeight > 0 ? store.imageHeight : descriptor.height;
  layout.alignment = store.alignment;
}

// Answers how far the first pixel lies from the image's address. The products are unsigned because an application may
// leave values in the pixel-store state that are absurd but play no part in this transfer.
size_t CompleteLayout(ImageLayout& layout, int32_t dimensionCount) {
  const bool bitmap = layout.type == GL_BITMAP;
  layout.components = PixComponentCount(layout.format, layout.type);
  layout.elementSize = PixTypeSize(layout.type);
  // Comes before any call of BytesBefore, which multiplies by it.
  layout.groupSize = layout.components * layout.elementSize;

  // Five GL_RGB pixels of unsigned bytes take 15 bytes, which an alignment of 4 makes 16. A bitmap
  // row of 10 pixels needs 2 bytes; BytesBefore would round down to 1.
  const ptrdiff_t rowBytes =
      bitmap ? DivideRoundingUp(layout.rowLength, kPixelsPerBitmapByte) : layout.BytesBefore(layout.rowLength);
  layout.rowStride = AlignUp<ptrdiff_t>(rowBytes, layout.alignment);
  const auto rowStride = static_cast<size_t>(layout.rowStride);
  const size_t imageStride = rowStride * layout.imageHeight;
  layout.imageStride = static_cast<ptrdiff_t>(imageStride);

  // BytesBefore counts whole bytes only, and this is the rest: 11 skipped pixels are 1 byte and 3
  // bits.
  layout.bitOffset = bitmap ? static_cast<int32_t>(layout.skipPixels % kPixelsPerBitmapByte) : 0;
  layout.directAccess = layout.bitOffset == 0 && !layout.SwapsBytes();

  const size_t skippedImages = dimensionCount == 3 && !bitmap ? layout.skipImages : 0;
  return skippedImages * imageStride + layout.skipRows * rowStride + layout.BytesBefore(layout.skipPixels);
}

// A caller that wants other values has to set them after the last layout is completed, as
// PixTransferImageFromTexels does just before it runs the transfer.
void ResetConversionFlags(ImageDescriptor& descriptor) {
  descriptor.zeroAlpha = descriptor.rawIntegers = false;
  descriptor.clampColors = true;
}

}  // namespace

void PixLoadUnpackState(const GlContext& ctx, ImageDescriptor& descriptor, bool packed) {
  LoadStoreState(descriptor.source, packed ? kTightPixelStore : ctx.pixel->unpack, descriptor);
}

void PixLoadPackState(const GlContext& ctx, ImageDescriptor& descriptor) {
  LoadStoreState(descriptor.destination, ctx.pixel->pack, descriptor);
}

void PixInitImageDescriptor(ImageDescriptor& descriptor) {
  SourceLayout& layout = descriptor.source;
  const size_t offset = CompleteLayout(layout, descriptor.dimensionCount);
  // A null address stays null instead of becoming a bare offset, so that PixTransferImage can tell
  // there is no image and return.
  layout.start = layout.address ? static_cast<const std::byte*>(layout.address) + offset : nullptr;
  ResetConversionFlags(descriptor);
}

void PixComputeImageStart(ImageDescriptor& descriptor) {
  DestinationLayout& layout = descriptor.destination;
  const size_t offset = CompleteLayout(layout, descriptor.dimensionCount);
  layout.start = layout.address ? static_cast<std::byte*>(layout.address) + offset : nullptr;
  ResetConversionFlags(descriptor);
}

void PixLoadRasterPosition(const GlContext& ctx, ImageDescriptor& descriptor) {
  const auto& position = ctx.raster->RasterVertex.win;
  const bool inverted = ctx.drawable->yInverted;
  descriptor.rasterX = position[kX];
  descriptor.rasterY = inverted ? position[kY] : position[kY] + ctx.limits->viewportEpsilon;
  // The window depth becomes a fraction of the depth range, and that a value of the depth buffer:
  // half the range gives about half the buffer's maximum.
  descriptor.rasterDepth = SaturatingCast<uint32_t>(ClampToUnit(position[kZ] / double{ctx.limits->depthMaximum}) *
                                                    ctx.buffers->depth.maximum);

  descriptor.zoomX = ctx.pixel->transfer.zoomX;
  // In an inverted drawable rows run the other way, so a zoom of 2 becomes -2 and the step -1. A
  // zoom of 0 also steps by -1.
  descriptor.zoomY = inverted ? -ctx.pixel->transfer.zoomY : ctx.pixel->transfer.zoomY;
  descriptor.xStep = descriptor.zoomX > 0.0f ? 1 : -1;
  descriptor.yStep = descriptor.zoomY > 0.0f ? 1 : -1;
}

void PixSetupDrawSpans(const GlContext& ctx, ImageDescriptor& descriptor, int32_t width, int32_t height, GLenum format,
                       GLenum type, const void* pixels) {
  PixLoadRasterPosition(ctx, descriptor);
  descriptor.width = width;
  descriptor.height = height;
  descriptor.source.format = format;
  descriptor.source.type = type;
  descriptor.source.address = pixels;
}

}  // namespace zrv::gl
