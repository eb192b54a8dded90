/*
 * Reads rectangles of the read drawable into client memory or into an image that the caller
 * describes. Both roads open processor access, describe the source spans, build a pipeline from
 * source to destination, and convert the rectangle piece by piece. glReadPixels does its own setup
 * and clipping and offers the work to the layer first, while the copying road expects a descriptor
 * that is already set up and clipped.
 */
#include "opengl/texture/rect/read_pixels.h"

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/texture/rect/clip.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/span/pipeline.h"

namespace zrv::gl {
namespace {

// The descriptor is clipped, its destination complete, and the buffer accessible.
void ReadRectangle(GlContext& ctx, ImageDescriptor& descriptor, GLenum bufferFormat,
                   const PixelPipelineRequest& request) {
  const DestinationLayout& destination = descriptor.destination;
  if (!destination.start) return;
  // The source layout has to be settled before the pipeline is built from it. Whole depths are
  // asked for when the destination is GL_UNSIGNED_INT, which avoids a detour through floats.
  PixDescribeSpans(ctx, descriptor.source, bufferFormat, destination.type == GL_UNSIGNED_INT);
  PixInitImageDescriptor(descriptor);
  descriptor.clampColors = false;

  const SpanPipeline pipeline = PixBuildSpanPipeline(ctx, descriptor, request);
  const FramebufferReader reader(ctx, bufferFormat);
  reader.Expose(descriptor);

  SpanBuffer span;
  for (int32_t row = 0; row < descriptor.height; ++row) {
    std::byte* out = destination.start + row * destination.rowStride;
    // SpanBuffer holds one piece, so a wider row goes through in steps of kSpanPixels, the last
    // one shorter.
    for (int32_t first = 0; first < descriptor.width; first += kSpanPixels) {
      const int32_t count = std::min(descriptor.width - first, kSpanPixels);
      reader.Read(descriptor, row, first, count, span.data());
      pipeline.ConvertRow(span.data(), out + destination.BytesBefore(first), count);
    }
  }
}

}  // namespace

void PixSetupCopyTexSpans(const GlContext& ctx, ImageDescriptor& descriptor, GLint x, GLint y, GLsizei width,
                          GLsizei height) {
  const Drawable& drawable = *ctx.readDrawable;
  descriptor.readX = int64_t{kWindowOrigin} + x;
  // GL counts rows from the bottom. On an inverted drawable 100 rows high, y = 0 becomes device
  // row 99 above the origin. The 64-bit sums keep extreme client coordinates from overflowing
  // before the clip.
  descriptor.readY = kWindowOrigin + (drawable.yInverted ? int64_t{drawable.height} - 1 - y : int64_t{y});
  descriptor.width = width;
  descriptor.height = height;
  descriptor.source = {};
  descriptor.source.format = PixBufferFormatFor(ctx, GL_RGBA);
  descriptor.source.rowLength = width;
  descriptor.source.imageHeight = height;
}

void PixGenericReadPixels(GlContext& ctx, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                          void* pixels) {
  PixPrepareReadDrawable(ctx);
  // The layer is asked only when the context reads the window it draws into. If it declines by
  // returning false, the software road below does all the work.
  const bool layerMay = ctx.layerSurfaces->ReadPixels && ctx.readDrawable == ctx.drawable;
  if (layerMay && ctx.layerSurfaces->ReadPixels(ctx, x, y, width, height, format, type, pixels)) return;

  const GLenum bufferFormat = PixBufferFormatFor(ctx, format);
  // Access comes before the clip because the window may change size while it is being obtained.
  const CpuAccess access(ctx, PixReadAccessMask(ctx, bufferFormat));
  ImageDescriptor descriptor;
  PixSetupCopyTexSpans(ctx, descriptor, x, y, width, height);
  descriptor.destination.format = format;
  descriptor.destination.type = type;
  descriptor.destination.address = pixels;
  PixLoadPackState(ctx, descriptor);
  if (!PixClipReadRect(ctx, descriptor)) return;
  PixComputeImageStart(descriptor);
  // glReadPixels defines luminance as R + G + B, so the sum is requested here, unlike in
  // PixCopyFramebufferToImage.
  ReadRectangle(ctx, descriptor, bufferFormat, {.sumLuminance = true});
}

void PixCopyFramebufferToImage(GlContext& ctx, ImageDescriptor& descriptor) {
  const GLenum bufferFormat = PixBufferFormatFor(ctx, descriptor.destination.format);
  const CpuAccess access(ctx, PixReadAccessMask(ctx, bufferFormat));
  ReadRectangle(ctx, descriptor, bufferFormat, {});
}

}  // namespace zrv::gl
