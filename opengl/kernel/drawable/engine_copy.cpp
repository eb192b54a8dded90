#include "opengl/kernel/drawable/engine_copy.h"

#include <algorithm>
#include <utility>

#include "opengl/base/surface_description.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/generations.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/drawable_layer.h"

namespace zrv::gl {
namespace {

SurfaceDescription Describe(const Drawable& drawable, const DrawableBuffer& buffer, const Rect& rect) {
  SurfaceDescription surface = IcdDescribeBuffer(drawable, buffer);
  const POINT offset = WindowOffsetIn(drawable, buffer);
  surface.rect = rect.Moved(offset.x, offset.y);
  return surface;
}

}  // namespace

bool IsLargeWindow(const Drawable& drawable) { return std::max(drawable.width, drawable.height) > KIF_MAX_BLIT_EXTENT; }

EngineCopy::EngineCopy(Drawable& drawable, const DrawableBuffer& source, const DrawableBuffer& destination,
                       Timestamp* submitted)
    : drawable_(drawable), source_(source), destination_(destination), submitted_(submitted) {
  const DrawableLayer& layer = *drawable.layer;
  const bool plain = source.format == destination.format && layer.BlitRectOneShot != nullptr;
  procedure_ = plain ? layer.BlitRectOneShot : layer.CopySurfaceOneShot;
}

bool EngineCopy::CopyPiece(const Rect& rect, const View* view) {
  if (rect.Empty()) return true;
  SurfaceCopyRequest request{Describe(drawable_, source_, rect), Describe(drawable_, destination_, rect),
                             flags_ | std::exchange(nextFlags_, 0), submitted_};
  SurfaceDescription& source = request.source;
  if (view != nullptr && source_.isPrivate && source.tiling == 0 &&
      view->x * source_.bytesPerPixel <= int64_t{source.address}) {
    source.address -= view->x * source_.bytesPerPixel;
    source.rect = source.rect.Moved(view->x, 0);
    source.width = view->width;
  }
  const DisplayScope display(*drawable_.device, source_.isWindow ? source_ : destination_);
  return procedure_(drawable_, request);
}

bool EngineCopy::CopyRect(const Rect& wanted) {
  if (procedure_ == nullptr || !source_.inVideoMemory || !destination_.inVideoMemory) return false;
  const Rect rect = wanted.Intersection(AreaOf(drawable_, source_)).Intersection(AreaOf(drawable_, destination_));
  const int32_t split = drawable_.width - KIF_MAX_BLIT_EXTENT;
  if (split <= 0) return CopyPiece(rect, nullptr);

  const View wide{KIF_WIDE_VIEW, KIF_WIDE_VIEW_BASE - drawable_.width};
  const View right{KIF_MAX_BLIT_EXTENT, -split};
  return CopyPiece({rect.left, rect.top, std::min(rect.right, split), rect.bottom}, &wide) &&
         CopyPiece({std::max(rect.left, split), rect.top, rect.right, rect.bottom}, &right);
}

bool EngineCopy::CopyVisible() {
  if (drawable_.visibleRegion.empty()) return CopyRect(drawable_.Bounds());
  // By index, since a submission that repairs the drawable reads its region anew.
  for (size_t i = 0; i < drawable_.visibleRegion.size(); ++i) {
    if (!CopyRect(drawable_.visibleRegion[i].Intersection(drawable_.Bounds()))) return false;
  }
  return true;
}

bool EngineCopy::CopyAll() {
  const Rect all = drawable_.supersample.Scaled() ? AreaOf(drawable_, destination_) : drawable_.Bounds();
  if (!IsLargeWindow(drawable_)) return CopyRect(all);
  for (int32_t y = all.top; y < all.bottom; y += KIF_BLIT_STRIP) {
    for (int32_t x = all.left; x < all.right; x += KIF_BLIT_STRIP) {
      if (!CopyRect(all.Intersection({x, y, x + KIF_BLIT_STRIP, y + KIF_BLIT_STRIP}))) return false;
    }
  }
  return true;
}

}  // namespace zrv::gl
