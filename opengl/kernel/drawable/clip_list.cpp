#include <algorithm>

#include "common/numeric.h"
#include "opengl/base/driver.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/present.h"

namespace zrv::gl {
namespace {

// Empty when the system does not say.
OwnedArray<std::byte> ReadVisibleRegion(const Drawable& drawable) {
  OwnedArray<std::byte> data;
  const HRGN region = CreateRectRgn(0, 0, drawable.width, drawable.height);
  if (region == nullptr) return data;

  const HDC dc = GetDC(drawable.window);
  if (GetRandomRgn(dc, region, SYSRGN) > 0) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    const bool read = size >= sizeof(RGNDATAHEADER) && data.Allocate(std::max<size_t>(size, sizeof(RGNDATA))) &&
                      GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) == size;
    if (!read) data.Reset();
  }
  ReleaseDC(drawable.window, dc);
  DeleteObject(region);
  return data;
}

Rect RectangleOf(const RGNDATA& region, size_t index) {
  const auto rect =
      LoadUnaligned<RECT>(reinterpret_cast<const std::byte*>(&region) + sizeof region.rdh + index * sizeof(RECT));
  return {rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

void KifUpdateClipRegion(Drawable& drawable) {
  const HardwareLock lock;
  if (lock) KifSetClipList(drawable, reinterpret_cast<const RGNDATA*>(ReadVisibleRegion(drawable).data()));
}

void KifPbufferClipRegion(Drawable& drawable) { KifSetClipList(drawable, nullptr); }

void KifSetClipList(Drawable& drawable, const RGNDATA* region) {
  OwnedArray<Rect>& list = drawable.clipRects;
  const size_t count = region != nullptr ? region->rdh.nCount : 1;
  if (list.size() != std::max<size_t>(count, 1) && !list.Resize(std::max<size_t>(count, 1))) {
    list.Reset();  // Drawing nothing is better than drawing over another window.
    return;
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
