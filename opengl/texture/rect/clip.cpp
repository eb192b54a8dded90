/*
 * Cuts a pixel rectangle to the scissor box for drawing and to the read drawable for reading.
 * Drawing treats columns and rows alike as zoomed axes, while reading is unscaled and needs plain
 * ranges. Both work out the two axes before they write, so a false answer leaves the descriptor as
 * it was. The drawing side also records where the walk over device pixels starts and how long it
 * is.
 */
#include "opengl/texture/rect/clip.h"

#include <optional>

#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/window_mapping.h"
#include "opengl/texture/rect/zoom.h"

namespace zrv::gl {
namespace {

struct ClippedAxis {
  int32_t firstDevicePixel;
  int32_t devicePixels;
  int32_t skipped;  // source pixels
  int32_t kept;
  float origin;
};

// Device pixels are clipped first and then mapped back to source pixels. A negative zoom walks
// down from high - 1, so that pixel belongs to the first source pixel kept. With origin 0, zoom 2
// and a box from 5, source pixel 2 is half hidden: the first device pixel is 5, but the origin
// moves to 4.
std::optional<ClippedAxis> ClipAxis(const ZoomAxis& axis, int32_t minimum, int32_t limit) {
  if (!axis.CoversAnything()) return std::nullopt;
  const bool forwards = axis.zoom > 0.0;
  const int32_t low = std::max(axis.Edge(forwards ? 0 : axis.size), minimum);
  const int32_t high = std::min(axis.Edge(forwards ? axis.size : 0), limit);
  if (low >= high) return std::nullopt;

  const int32_t first = forwards ? low : high - 1, last = forwards ? high - 1 : low;
  const int32_t skipped = axis.SourceOf(first);
  return ClippedAxis{first, high - low, skipped, axis.SourceOf(last) - skipped + 1,
                     static_cast<float>(axis.origin + skipped * axis.zoom)};
}

struct KeptRange {
  int64_t skipped;
  int64_t kept;
};

// The part of [first, first + size) that lies in [0, limit).
KeptRange ClipRange(int64_t first, int32_t size, int32_t limit) {
  // With first -3, size 10 and limit 5, 3 are skipped and min(10, 8) - 3 = 5 are kept. A range
  // wholly outside gives zero or less, which the caller tests for.
  const int64_t skipped = std::max<int64_t>(-first, 0);
  return {skipped, std::min<int64_t>(size, limit - first) - skipped};
}

}  // namespace

bool PixClipPixelRect(const GlContext& ctx, ImageDescriptor& descriptor) {
  const Bounds<int32_t>& box = ctx.mapping->WindowScissorBounds;
  const auto columns = ClipAxis(ZoomAxis::Columns(descriptor), box.left, box.right);
  const auto rows = ClipAxis(ZoomAxis::Rows(descriptor), box.top, box.bottom);
  if (!columns || !rows) return false;

  descriptor.source.skipPixels += columns->skipped;
  descriptor.width = columns->kept;
  descriptor.rasterX = columns->origin;
  descriptor.firstColumn = columns->firstDevicePixel;
  descriptor.columnCount = columns->devicePixels;
  // One step past the last column in the direction of the walk: from 9 with step -1 and 10 columns
  // it is -1.
  descriptor.endColumn = descriptor.firstColumn + descriptor.xStep * descriptor.columnCount;

  descriptor.source.skipRows += rows->skipped;
  descriptor.height = rows->kept;
  descriptor.rasterY = rows->origin;
  descriptor.currentRow = rows->firstDevicePixel;
  descriptor.rowsLeft = rows->devicePixels;
  return true;
}

bool PixClipReadRect(const GlContext& ctx, ImageDescriptor& descriptor) {
  const Drawable& drawable = *ctx.readDrawable;
  const int64_t top = descriptor.readY - kWindowOrigin;
  const KeptRange columns = ClipRange(descriptor.readX - kWindowOrigin, descriptor.width, drawable.width);
  const KeptRange rows =
      ClipRange(drawable.yInverted ? drawable.height - 1 - top : top, descriptor.height, drawable.height);
  if (columns.kept <= 0 || rows.kept <= 0) return false;

  descriptor.destination.skipPixels += columns.skipped;
  descriptor.destination.skipRows += rows.skipped;
  descriptor.readX += columns.skipped;
  descriptor.readY += drawable.yInverted ? -rows.skipped : rows.skipped;
  descriptor.width = static_cast<int32_t>(columns.kept);
  descriptor.height = static_cast<int32_t>(rows.kept);
  return true;
}

}  // namespace zrv::gl
