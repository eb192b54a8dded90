/*
 * Draws an image from client memory, by the layer if it accepts and otherwise with the processor.
 * The processor's path readies the textures and colour buffers, takes access to the buffers, clips
 * the image and completes its layout. It then tries the direct writers and falls back on a
 * RectangleWriter, row by row.
 */
#include "opengl/texture/rect/draw_pixels.h"

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/surface_selection.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/rect/clip.h"
#include "opengl/texture/rect/direct_writers.h"
#include "opengl/texture/rect/framebuffer.h"
#include "opengl/texture/rect/rectangle_writer.h"

namespace zrv::gl {

void PixPrepareForFragments(GlContext& ctx) {
  TexReadBackSampledTextures(ctx);
  if (ctx.drawable->supersample.Active() && ctx.layerSurfaces->ResolveAntialiasBuffer) {
    const auto resolve = [&](const SwColorBufferRecord* record) {
      if (record && record->buffer) ctx.layerSurfaces->ResolveAntialiasBuffer(ctx, *record->buffer);
    };
    resolve(ctx.surfaces->ReadSurface);
    if (ctx.surfaces->DrawFrontAndBack) resolve(&ctx.buffers->frontLeft);
    resolve(ctx.surfaces->DrawSurfaces[0]);
  }
  CallIfSet(ctx.layer->FlushRenderCaches, ctx);
}

void PixDrawPixelsSpans(GlContext& ctx, ImageDescriptor& descriptor) {
  const GLenum bufferFormat = PixBufferFormatFor(ctx, descriptor.source.format);
  if (bufferFormat != GL_STENCIL_INDEX) PixPrepareForFragments(ctx);
  // Held until the function returns, so the direct writers and the row loop both run under it.
  const CpuAccess access(ctx, PixDrawAccessMask(ctx, bufferFormat));
  if (!PixClipPixelRect(ctx, descriptor)) return;
  // Has to follow the clip, which changes the skips and the size that the source layout is
  // completed from.
  PixInitImageDescriptor(descriptor);
  if (PixDrawDirectly(ctx, descriptor)) return;

  const RectangleWriter writer(ctx, descriptor);
  for (int32_t row = 0; row < descriptor.height; ++row) {
    writer.DrawRow(row, descriptor.source.start + row * descriptor.source.rowStride);
  }
}

void PixGenericDrawPixels(GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                          bool packed) {
  if (width == 0 || height == 0 || !pixels) return;
  if (ctx.surfaces->DrawSurfaceMask & SW_ACCESS_FRONT_LEFT) IcdSyncFrontBuffer(*ctx.drawable);
  // After a false answer the processor draws the entire image, not a remainder.
  if (ctx.layerSurfaces->DrawPixels && ctx.layerSurfaces->DrawPixels(ctx, width, height, format, type, pixels, packed))
    return;

  ImageDescriptor descriptor;
  PixSetupDrawSpans(ctx, descriptor, width, height, format, type, pixels);
  PixLoadUnpackState(ctx, descriptor, packed);
  PixDrawPixelsSpans(ctx, descriptor);
}

}  // namespace zrv::gl
