// The pixel layout of the desktop: from the display driver or, failing that, from a bitmap that is compatible with it.
#include <array>

#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/wgl_pixel_format.h"

namespace zrv::gl {
namespace {

constexpr DesktopPixelFormat kIndexed8{8};
constexpr DesktopPixelFormat kArgb1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr DesktopPixelFormat kRgb565{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr DesktopPixelFormat kRgb888{24, 0xFF0000, 0xFF00, 0xFF, 0};
constexpr DesktopPixelFormat kArgb8888{32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000};

// The 5-5-5 layout is given the variant with an alpha mask of 0x8000, and the 32-bit one also gets
// its top byte as alpha.
DesktopPixelFormat FormatOfLayout(DesktopLayout layout) {
  switch (layout) {
    case DesktopLayout::kIndexed8: return kIndexed8;
    case DesktopLayout::kRgb555: return kArgb1555;
    case DesktopLayout::kRgb565: return kRgb565;
    case DesktopLayout::kRgb888: return kRgb888;
    case DesktopLayout::kXrgb8888: return kArgb8888;
    default: return {};
  }
}

struct BitmapDescription {
  BITMAPINFOHEADER header;
  // GetDIBits writes them straight after the header; the palette of an 8-bit bitmap alone takes
  // 256.
  std::array<uint32_t, 260> colors;  // A palette, or three masks.
};

// Leaves the alpha mask unset on every path, unlike the formats that come from the driver's
// layout.
DesktopPixelFormat FormatOfBitmap(const BitmapDescription& bitmap) {
  const int bits = bitmap.header.biBitCount;
  if (bits <= kIndexed8.bitsPerPixel) return {bits};
  if (bitmap.header.biCompression == BI_BITFIELDS && bits != kRgb888.bitsPerPixel) {
    return {bits, bitmap.colors[0], bitmap.colors[1], bitmap.colors[2]};
  }
  // Without masks of its own a 16-bit bitmap is 5-5-5. For 24 and 32 bits the colour masks are the
  // same, so a 32-bit bitmap gives {32, 0xFF0000, 0xFF00, 0xFF}.
  const DesktopPixelFormat& usual = bits == kArgb1555.bitsPerPixel ? kArgb1555 : kRgb888;
  return {bits, usual.redMask, usual.greenMask, usual.blueMask};
}

DesktopPixelFormat AskGraphicsEngine(HDC windowDc) {
  const OwnedDc dc(KifCreateDcForDc(windowDc));
  // One pixel is enough, as only the layout is read and no pixel data is asked for.
  const HBITMAP bitmap = dc ? CreateCompatibleBitmap(dc.Get(), 1, 1) : nullptr;
  if (!bitmap) return {};

  BitmapDescription description{};
  description.header.biSize = sizeof description.header;
  auto* info = reinterpret_cast<BITMAPINFO*>(&description);
  // The first call fills the header, and only the second the masks.
  GetDIBits(dc.Get(), bitmap, 0, 1, nullptr, info, DIB_RGB_COLORS);
  GetDIBits(dc.Get(), bitmap, 0, 1, nullptr, info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  return FormatOfBitmap(description);
}

}  // namespace

// The bitmap is tried only when the driver gives no layout at all; one that FormatOfLayout does
// not list yields an empty format.
DesktopPixelFormat KifQueryDesktopPixelFormat(HDC dc) {
  const std::optional<DesktopLayout> layout = KifQueryDesktopFormatClass(dc);
  return layout ? FormatOfLayout(*layout) : AskGraphicsEngine(dc);
}

}  // namespace zrv::gl
