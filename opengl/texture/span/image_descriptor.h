// The record of one transfer of pixels: what is read, what is written, and the rectangle between them.
// It lives on the caller's stack, and is used up by running it.
#pragma once

#include <GL/gl.h>

#include <cstddef>
#include <cstdint>

#include "opengl/texture/span/pixel_types.h"

namespace zrv::gl {

struct GlContext;

inline constexpr int32_t kPixelsPerBitmapByte = 8;

struct ImageLayout {
  bool SwapsBytes() const { return swapBytes && elementSize > 1; }
  // Whole bytes between the beginning of a row and one of its pixels.
  ptrdiff_t BytesBefore(int64_t pixel) const {
    return type == GL_BITMAP ? pixel / kPixelsPerBitmapByte : pixel * groupSize;
  }

  GLenum format = GL_RGBA;
  GLenum type = GL_FLOAT;

  // As in the pixel-store state, except that the row length and image height are never left 0.
  bool swapBytes = false;
  bool lsbFirst = false;
  int64_t skipPixels = 0;
  int64_t skipRows = 0;
  int64_t skipImages = 0;  // counts only when the descriptor has three dimensions
  int32_t rowLength = 0;
  int32_t imageHeight = 0;
  int32_t alignment = 1;

  // Derived from the above, like `start`, when the layout is completed.
  int32_t components = 0;
  int32_t elementSize = 0;
  int32_t groupSize = 0;  // bytes in a pixel
  ptrdiff_t rowStride = 0;
  ptrdiff_t imageStride = 0;
  int32_t bitOffset = 0;      // of a bitmap's first pixel in its byte
  bool directAccess = false;  // no bytes to swap, and no bit offset
};

// `address` is the image as it was given, null for the frame buffer; `start` is its first pixel after the skips.
struct SourceLayout : ImageLayout {
  const void* address = nullptr;
  const std::byte* start = nullptr;
};

struct DestinationLayout : ImageLayout {
  void* address = nullptr;
  std::byte* start = nullptr;
};

struct ImageDescriptor {
  SourceLayout source;
  DestinationLayout destination;

  // In source pixels. Clipping reduces the first two.
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 1;
  int32_t dimensionCount = 2;

  // Reading the frame buffer: the first pixel, in the read drawable's device coordinates.
  int64_t readX = 0;
  int64_t readY = 0;

  // Drawing: the corner of the first pixel in device coordinates, and the size of a pixel there.
  float rasterX = 0.0f;
  float rasterY = 0.0f;
  uint32_t rasterDepth = 0;
  float zoomX = 1.0f;
  float zoomY = 1.0f;
  int32_t xStep = 1;  // the signs of the two
  int32_t yStep = 1;

  // The pixels that are drawn, in the direction of the steps. Set by PixClipPixelRect.
  int32_t firstColumn = 0;
  int32_t endColumn = 0;
  int32_t columnCount = 0;
  int32_t currentRow = 0;
  int32_t rowsLeft = 0;
  bool overlapMode = false;  // a copy draws over what it reads

  // Completing either layout puts these back to the values below.
  bool zeroAlpha = false;    // a source without alpha gets 0 and not 1
  bool clampColors = true;   // to [0, 1], where the source type can lie outside
  bool rawIntegers = false;  // integers are not normalised
};

// Fill a layout's pixel-store fields, once the descriptor has its width and height. A `packed` image has no padding
// and no skips, whatever the context's state.
void PixLoadUnpackState(const GlContext& ctx, ImageDescriptor& descriptor, bool packed);
void PixLoadPackState(const GlContext& ctx, ImageDescriptor& descriptor);

// Complete the source and the destination layout, from the format, type, address and pixel-store fields.
void PixInitImageDescriptor(ImageDescriptor& descriptor);
void PixComputeImageStart(ImageDescriptor& descriptor);

// Prepares to draw a client image at the raster position. PixLoadUnpackState, PixClipPixelRect and
// PixInitImageDescriptor follow.
void PixSetupDrawSpans(const GlContext& ctx, ImageDescriptor& descriptor, int32_t width, int32_t height, GLenum format,
                       GLenum type, const void* pixels);

// Takes the position, depth and zoom of a drawing from the context.
void PixLoadRasterPosition(const GlContext& ctx, ImageDescriptor& descriptor);

}  // namespace zrv::gl
