#include <algorithm>
#include <tuple>

#include "common/numeric.h"
#include "opengl/base/driver.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/present.h"

namespace zrv::gl {
namespace {

// What the system says of the window's visible region. `data` is empty when it has no region to give, and also when
// the region could not be read for want of memory, which `readable` tells apart.
struct VisibleRegion {
  OwnedArray<std::byte> data;
  bool readable = true;
};

VisibleRegion ReadVisibleRegion(const Drawable& drawable) {
  VisibleRegion visible;
  const HRGN region = CreateRectRgn(0, 0, drawable.width, drawable.height);
  if (region == nullptr) {
    visible.readable = false;
    return visible;
  }

  const HDC dc = GetDC(drawable.window);
  if (GetRandomRgn(dc, region, SYSRGN) > 0) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size >= sizeof(RGNDATAHEADER)) {
      visible.readable = visible.data.Allocate(std::max<size_t>(size, sizeof(RGNDATA)));
      if (visible.readable && GetRegionData(region, size, reinterpret_cast<RGNDATA*>(visible.data.data())) != size) {
        visible.data.Reset();
      }
    }
  }
  ReleaseDC(drawable.window, dc);
  DeleteObject(region);
  return visible;
}

// Drawing nothing is better than drawing over another window. An empty list would mean the whole window to the
// engine's copies, so "nothing" keeps at least one rectangle, and every rectangle is empty.
void ShowNothing(OwnedArray<Rect>& list) {
  if (list.empty()) std::ignore = list.Allocate(1);
  std::ranges::fill(list, Rect{});
}

Rect RectangleOf(const RGNDATA& region, size_t index) {
  const auto rect =
      LoadUnaligned<RECT>(reinterpret_cast<const std::byte*>(&region) + sizeof region.rdh + index * sizeof(RECT));
  return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

void KifUpdateClipRegion(Drawable& drawable) {
  const HardwareLock lock;
  if (!lock) return;
  const VisibleRegion visible = ReadVisibleRegion(drawable);
  drawable.regionUnread = !visible.readable;
  if (!visible.readable) return ShowNothing(drawable.clipRects);
  KifSetClipList(drawable, reinterpret_cast<const RGNDATA*>(visible.data.data()));
}

void KifPbufferClipRegion(Drawable& drawable) { KifSetClipList(drawable, nullptr); }

void KifSetClipList(Drawable& drawable, const RGNDATA* region) {
  OwnedArray<Rect>& list = drawable.clipRects;
  const size_t count = region != nullptr ? region->rdh.nCount : 1;
  if (list.size() != std::max<size_t>(count, 1) && !list.Resize(std::max<size_t>(count, 1))) {
    return ShowNothing(list);
  }
  list[0] = region != nullptr ? Rect{} : drawable.Bounds();
  if (region == nullptr) return;

  const bool inScreenCoordinates = Driver().osClass != OsClass::kWindows9x;
  for (size_t i = 0; i < count; ++i) {
    const Rect rect = RectangleOf(*region, i);
    const Rect visible =
        drawable.Bounds().Intersection(inScreenCoordinates ? rect.Moved(-drawable.originX, -drawable.originY) : rect);
    list[i] = visible.Empty() ? Rect{} : visible;
  }
}

}  // namespace zrv::gl
