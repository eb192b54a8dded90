// The palette of a window's overlay plane.
#include <gldrv.h>

#include <algorithm>
#include <span>

#include "opengl/base/errors.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/services/drawable_services.h"
#include "opengl/services/pixel_formats.h"

namespace zrv::gl {
namespace {

// The plane must be the overlay plane and the drawable must have one. Otherwise the last error is
// set here, so callers just return their failure value.
Drawable* FindOverlayDrawable(HDC dc, int plane) {
  Drawable* drawable = IcdFindDrawable(dc);
  if (drawable && drawable->hasOverlay && plane == kOverlayPlane) return drawable;
  IcdSetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// As many of the entries as exist.
std::span<uint32_t> PaletteRange(HDC dc, int plane, int first, int count) {
  Drawable* drawable = FindOverlayDrawable(dc, plane);
  // Negative numbers must be caught before the conversions to size_t below, which would turn -1
  // into a huge count and clamp it to all that is left.
  if (!drawable || first < 0 || count < 0) return {};
  const std::span<uint32_t> entries = drawable->overlayPalette.palette.entries;
  // Both clamps keep the span calls within their bounds. With 16 entries, first 10 and count 20
  // give the last 6; first 40 gives an empty range.
  const std::span<uint32_t> rest = entries.subspan(std::min<size_t>(first, entries.size()));
  return rest.first(std::min<size_t>(count, rest.size()));
}

}  // namespace

DLLEXPORT INT DrvSetLayerPaletteEntries(HDC dc, INT plane, INT first, INT count, const COLORREF* entries) {
  const HardwareLock lock;
  if (!lock || !entries) return 0;
  const std::span<uint32_t> range = PaletteRange(dc, plane, first, count);
  // The range is a view of the drawable's own palette, so this changes it in place. The display
  // gets it from DrvRealizeLayerPalette.
  std::copy_n(entries, range.size(), range.begin());
  return static_cast<INT>(range.size());
}

DLLEXPORT INT DrvGetLayerPaletteEntries(HDC dc, INT plane, INT first, INT count, COLORREF* entries) {
  const HardwareLock lock;
  if (!lock || !entries) return 0;
  const std::span<uint32_t> range = PaletteRange(dc, plane, first, count);
  std::ranges::copy(range, entries);
  return static_cast<INT>(range.size());
}

DLLEXPORT BOOL DrvRealizeLayerPalette(HDC dc, INT plane, BOOL realize) {
  const HardwareLock lock;
  Drawable* drawable = lock ? FindOverlayDrawable(dc, plane) : nullptr;
  if (!drawable) return FALSE;
  // Giving up a realized palette succeeds without touching the drawable or the display.
  if (!realize) return TRUE;

  LayerPalette& palette = drawable->overlayPalette.palette;
  palette.plane = plane;
  palette.count = LayerPalette::kMaxEntries;
  // The palette is sent only once the scratch surface is there; if that fails, the call fails.
  return KifAllocDrawableScratchSurface(*drawable) && KifSetLayerPalette(dc, palette);
}

}  // namespace zrv::gl
