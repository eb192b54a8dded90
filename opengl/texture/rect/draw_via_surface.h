// glDrawPixels by the engine: the image is copied into a temporary surface, which the layer draws as a texture.
#pragma once

#include <span>

#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// A client layout that can take this road.
struct DrawPixelsFormat {
  GLenum format;
  GLenum type;
  bool lsbFirst;
  bool swapBytes;
  void (*copy)(const GlContext&, const ImageDescriptor&, ptrdiff_t pitch, std::byte* surface);
  bool scaleBias;
  bool colorMatrix;
};

extern const std::span<const DrawPixelsFormat> DrawPixelsFormatTable;

const DrawPixelsFormat* PixFindDrawPixelsFormat(std::span<const DrawPixelsFormat> table,
                                                const ImageDescriptor& descriptor, bool scaleBias, bool colorMatrix);

// False, with nothing drawn, without a `format`, a surface or the layer's consent. Rows that are refused after others
// have been drawn are drawn in software. The descriptor's source is complete, and need not be clipped.
bool PixDrawPixelsViaSurface(GlContext& ctx, ImageDescriptor& descriptor, const DrawPixelsFormat* format);

}  // namespace zrv::gl
