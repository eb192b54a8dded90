/*
 * Copies pixels between two buffers of a drawable with the processor, row by row, and only inside
 * the rectangles of the drawable's clip list. KifCpuCopyClipped holds the hardware lock
 * throughout, and drains the direct ring, revalidates both buffers and opens a LinearView on each
 * before it touches a pixel. CopyByClipList then works from its own copy of the clip list and
 * gives up once the live list differs, upon which the caller runs it again.
 */
#include <algorithm>
#include <cstring>

#include "common/scope_guard.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/present.h"

namespace zrv::gl {
namespace {

// At two bytes per pixel the size alone does not settle the layout, so the formats must match as
// well.
bool HaveSamePixels(const DrawableBuffer& a, const DrawableBuffer& b) {
  return a.bytesPerPixel == b.bytesPerPixel && (a.bytesPerPixel != 2 || a.format == b.format);
}

// Takes window coordinates. With a zero offset, a pitch of 4096 and 4 bytes per pixel, the pixel
// (10, 2) lies 2 * 4096 + 10 * 4 = 8232 bytes from the base.
std::byte* PixelAt(const Drawable& drawable, const DrawableBuffer& buffer, int32_t x, int32_t y) {
  const POINT offset = WindowOffsetIn(drawable, buffer);
  return buffer.base + ptrdiff_t{y + offset.y} * buffer.pitchBytes + ptrdiff_t{x + offset.x} * buffer.bytesPerPixel;
}

bool DisplayIsOurs(Drawable& drawable) {
  QbxCapsRecord caps;
  return !IsRefusal(KifQueryDeviceCaps(*drawable.device, caps));
}

enum class ClipCopy { kDone, kListChanged, kNoMemory };

// Starts again when the clip list changes on the way. A clip list that found no memory leaves nothing to copy by, and
// the copy is not done.
ClipCopy CopyByClipList(Drawable& drawable, const DrawableBuffer& source, const DrawableBuffer& destination) {
  OwnedArray<Rect> list;
  if (drawable.clipRects.size() == 0 || !list.Allocate(drawable.clipRects.size())) return ClipCopy::kNoMemory;
  std::ranges::copy(drawable.clipRects, list.begin());

  const Rect both = AreaOf(drawable, source).Intersection(AreaOf(drawable, destination));
  for (const Rect& visible : list) {
    if (!DisplayIsOurs(drawable)) break;
    const Rect rect = visible.Intersection(both);
    for (int32_t y = rect.top; !rect.Empty() && y < rect.bottom; ++y) {
      // Read anew before each row, so that a change of the visible region stops the copy before
      // the next row is written.
      drawable.UpdateClipRegion(drawable);
      if (!std::ranges::equal(list, drawable.clipRects)) return ClipCopy::kListChanged;
      std::memcpy(PixelAt(drawable, destination, rect.left, y), PixelAt(drawable, source, rect.left, y),
                  static_cast<size_t>(rect.Width()) * source.bytesPerPixel);
    }
  }
  return ClipCopy::kDone;
}

}  // namespace

LinearView::LinearView(Drawable& drawable, const DrawableBuffer& buffer)
    : device_(*drawable.device), handle_(buffer.handle) {
  if (!buffer.inVideoMemory || buffer.tiling == 0 || buffer.seenLinear) return;
  linear_ = granted_ = KifSetBlockLayout(device_, handle_) == KIF_STATUS_OK;
}

LinearView::~LinearView() {
  if (granted_) KifFlushBlock(device_, handle_);
}

bool KifCpuCopyClipped(Drawable& drawable, DrawableBuffer& source, DrawableBuffer& destination) {
  const HardwareLock lock;
  if (!lock) return false;
  if (AreaOf(drawable, source).Empty() || AreaOf(drawable, destination).Empty()) return true;

  KifDrainDirectRing(*drawable.device);
  source.Revalidate(source, drawable);
  destination.Revalidate(destination, drawable);
  // Declared before the views and so destroyed after them: their flushes come first, then the end
  // of processor access, also on the early returns below.
  const ScopeGuard endAccess([&] {
    source.EndCpuAccess(source, drawable);
    destination.EndCpuAccess(destination, drawable);
  });
  const LinearView sourceView(drawable, source);
  const LinearView destinationView(drawable, destination);
  if (!HaveSamePixels(source, destination) || !sourceView.IsLinear() || !destinationView.IsLinear()) return false;

  drawable.UpdateClipRegion(drawable);
  ClipCopy copy = ClipCopy::kListChanged;
  while ((copy = CopyByClipList(drawable, source, destination)) == ClipCopy::kListChanged) {
  }
  if (copy == ClipCopy::kNoMemory) {
    drawable.copyStarved = true;
    return false;
  }
  return true;
}

}  // namespace zrv::gl
