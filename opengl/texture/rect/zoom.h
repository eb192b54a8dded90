// Which pixels of the window a zoomed image covers.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/numeric.h"
#include "opengl/base/rect.h"
#include "opengl/texture/span/image_descriptor.h"

namespace zrv::gl {

// Source pixel i reaches from origin + i x zoom to where the next begins, and covers the device pixels whose centres
// lie in that stretch. Its lower end belongs to it.
struct ZoomAxis {
  static ZoomAxis Columns(const ImageDescriptor& image) { return {image.rasterX, image.zoomX, image.width}; }
  static ZoomAxis Rows(const ImageDescriptor& image) { return {image.rasterY, image.zoomY, image.height}; }

  bool CoversAnything() const { return size > 0 && zoom != 0.0 && std::isfinite(zoom) && std::isfinite(origin); }

  // The boundary between device pixels at which a source pixel begins.
  int32_t Edge(int32_t pixel) const { return SaturatingCast<int32_t>(std::ceil(origin + pixel * zoom - 0.5)); }

  // Whether both ends of the zoomed image lie within `reach` device pixels of `base`. A layer whose engine takes the
  // edges as its own integers or floats leaves an image that reaches further to the software pipeline.
  bool EndsWithin(double base, double reach) const {
    const double far = origin + size * zoom;
    return std::abs(origin - base) <= reach && std::abs(far - base) <= reach;
  }

  int32_t SourceOf(int32_t devicePixel) const {
    const double position = (devicePixel + 0.5 - origin) / zoom;
    const double pixel = zoom > 0.0 ? std::floor(position) : std::ceil(position) - 1.0;
    return std::clamp(SaturatingCast<int32_t>(pixel), 0, size - 1);
  }

  double origin;
  double zoom;
  int32_t size;
};

// What a clipped descriptor draws, in device coordinates.
inline Rect DrawnArea(const ImageDescriptor& image) {
  const int32_t left = image.xStep > 0 ? image.firstColumn : image.endColumn + 1;
  const int32_t top = image.yStep > 0 ? image.currentRow : image.currentRow - image.rowsLeft + 1;
  return {left, top, left + image.columnCount, top + image.rowsLeft};
}

}  // namespace zrv::gl
