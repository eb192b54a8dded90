// Regions as drawing limits and window shapes, pattern brushes, packed pixels straight onto a DC, and text laid out in
// a rectangle.
#include <windows.h>

#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/user/font_face.h"
#include "platform/win32/user/gdi_objects.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// Carries out region arithmetic, clipping, window shapes, region fills, bitmap stretching and text
// layout on behalf of a program. Handles are turned into Region values through Gdi(), worked on as
// plain values, and written back through Gdi() or handed to Paint() as a clip. Pixel work runs
// inside Paint().WithSurface, which holds the paint lock during the callback and afterwards puts
// back what fell outside the DC's clip. The drawing callbacks therefore check the surface's bounds
// but not the clip. DrawTextA uses the same clip state: it narrows the clip, draws, and restores
// it.
GdiObjects& Gdi() { return Win32::Current().gdi(); }
PaintObjects& Paint() { return Win32::Current().paint(); }

// The result depends on how the region is stored: one rectangle is simple, two or more are
// complex. An empty region is sorted out first, so it counts as NULLREGION however many rectangles
// it holds.
int KindOf(const Region& region) {
  if (region.IsEmpty()) return NULLREGION;
  return region.Rectangles().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Left and top edges are inside, right and bottom edges are not. A rectangle from 0 to 10 holds x
// = 9 but not x = 10, so two touching rectangles never share a point.
bool Inside(const Region& region, LONG x, LONG y) {
  return std::ranges::any_of(region.Rectangles(), [=](const RECT& rect) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
  });
}

// Paints each pixel of the rectangles with the brush, inside the surface.
void PaintWithBrush(HDC dc, HBRUSH brush, const std::vector<RECT>& rects, Image& image) {
  for (const RECT& rect : rects) {
    // The loop bounds are cut to the surface before any index is formed, so a rectangle from -5 to
    // 20 on a surface 10 high covers rows 0 to 9. A rectangle wholly outside gives an empty loop.
    for (LONG y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, LONG(image.height)); ++y) {
      for (LONG x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, LONG(image.width)); ++x) {
        // This runs inside WithSurface, which already holds the paint mutex; the mutex is
        // recursive, so the same thread may lock it again. A brush that gives no pixel leaves the
        // old one in place.
        if (const std::optional<uint32_t> pixel = Paint().BrushPixel(dc, brush, x, y)) {
          image.pixels[size_t(y) * image.width + size_t(x)] = *pixel;
        }
      }
    }
  }
}

int LineWidth(std::string_view text, const FontDescription& font) {
  int width = 0;
  // The cast to uint8_t keeps bytes from 0x80 up positive where char is signed: 0xE9 must reach
  // DrawGlyph as 233, not as -23.
  for (char character : text) width += static_cast<int>(DrawGlyph(static_cast<uint8_t>(character), font).width);
  return width;
}

}  // namespace

extern "C" {

int CombineRgn(HRGN target, HRGN first, HRGN second, int mode) {
  const std::optional<Region> a = Gdi().FindRegion(first);
  // RGN_COPY has no use for a second region, so the first stands in for it and a null second
  // handle passes the check below.
  const std::optional<Region> b = mode == RGN_COPY ? a : Gdi().FindRegion(second);
  // The target has to exist beforehand, because the result replaces its contents and no new handle
  // is made.
  if (!a || !b || !Gdi().FindRegion(target)) return Fail<int>(ERROR_INVALID_HANDLE, ERROR);
  Region result;
  switch (mode) {
    case RGN_AND: result = *a & *b; break;
    case RGN_OR: result = *a | *b; break;
    // What lies in exactly one of the two regions: for spans 0 to 10 and 5 to 15 this leaves 0 to
    // 5 and 10 to 15.
    case RGN_XOR: result = (*a - *b) | (*b - *a); break;
    case RGN_DIFF: result = *a - *b; break;
    case RGN_COPY: result = *a; break;
    default: return Fail<int>(ERROR_INVALID_PARAMETER, ERROR);
  }
  const int kind = KindOf(result);
  // The operands are copies, so the target may also be one of the sources. The kind is taken first
  // because the result is moved away here.
  Gdi().SetRegion(target, std::move(result));
  return kind;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  const std::optional<Region> found = Gdi().FindRegion(region);
  if (!found) return Fail<int>(ERROR_INVALID_HANDLE, ERROR);
  Gdi().SetRegion(region, found->Moved(dx, dy));
  // Moving changes neither the number of rectangles nor their sizes, so the kind of the region
  // before the move still holds.
  return KindOf(*found);
}

int GetRgnBox(HRGN region, LPRECT box) {
  const std::optional<Region> found = Gdi().FindRegion(region);
  if (!found || box == nullptr) return Fail<int>(ERROR_INVALID_PARAMETER, ERROR);
  *box = found->Bounds();
  return KindOf(*found);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  const std::optional<Region> found = Gdi().FindRegion(region);
  return found && Inside(*found, x, y);
}

int SelectClipRgn(HDC dc, HRGN region) {
  if (!Gdi().FindDc(dc)) return Fail<int>(ERROR_INVALID_HANDLE, ERROR);
  // A null region lifts the limit altogether, which differs from an empty region: that one stays
  // in force and lets nothing be drawn.
  if (region == nullptr) {
    Paint().SetClip(dc, std::nullopt);
    return SIMPLEREGION;
  }
  const std::optional<Region> found = Gdi().FindRegion(region);
  if (!found) return Fail<int>(ERROR_INVALID_HANDLE, ERROR);
  // The DC gets a copy, so changing or deleting the program's region later does not alter the
  // clip.
  Paint().SetClip(dc, *found);
  return KindOf(*found);
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  const std::optional<Region> found = Gdi().FindRegion(region);
  if (!found) return Fail(ERROR_INVALID_HANDLE);
  const std::vector<RECT> rects(found->Rectangles().begin(), found->Rectangles().end());
  return Paint().WithSurface(dc, [&](Image& image) { PaintWithBrush(dc, brush, rects, image); }) ||
         Fail(ERROR_INVALID_HANDLE);
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  const std::optional<Region> found = Gdi().FindRegion(region);
  if (!found || width <= 0 || height <= 0) return Fail(ERROR_INVALID_PARAMETER);
  // The frame is what is left of the region once it is shrunk by the frame's size from every side.
  Region inner = *found;
  for (int dx = -width + 1; dx < width; ++dx) inner = inner & found->Moved(dx, 0);
  Region shrunk = inner;
  for (int dy = -height + 1; dy < height; ++dy) shrunk = shrunk & inner.Moved(0, dy);
  const Region frame = *found - shrunk;
  const std::vector<RECT> rects(frame.Rectangles().begin(), frame.Rectangles().end());
  return Paint().WithSurface(dc, [&](Image& image) { PaintWithBrush(dc, brush, rects, image); }) ||
         Fail(ERROR_INVALID_HANDLE);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const HBRUSH brush = Paint().CreatePatternBrush(bitmap);
  return brush != nullptr ? brush : Fail<HBRUSH>(ERROR_INVALID_HANDLE);
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  // Positive sizes are required here because the loops below divide by width and height. Mirroring
  // through negative sizes is refused along with the other unsupported forms.
  if (info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS || rop != SRCCOPY || width <= 0 || height <= 0 ||
      sourceWidth <= 0 || sourceHeight <= 0) {
    return Fail<int>(ERROR_INVALID_PARAMETER);
  }
  const std::optional<Image> pixels = DecodeBitmap(*info, bits);
  if (!pixels) return Fail<int>(ERROR_INVALID_PARAMETER);
  // The decoded rows run from the top; a bottom-up bitmap counts its source rows from the bottom.
  const int top = info->bmiHeader.biHeight > 0 ? static_cast<int>(pixels->height) - sourceY - sourceHeight : sourceY;
  const bool drawn = Paint().WithSurface(dc, [&](Image& image) {
    for (int row = 0; row < height; ++row) {
      // Picks the nearest earlier source row. The product is formed in 64 bits so that large sizes
      // cannot overflow. Stretching 2 source rows to 4 gives offsets 0, 0, 1, 1.
      const int fromY = top + static_cast<int>(int64_t{row} * sourceHeight / height);
      const int toY = y + row;
      // Source and target are checked pixel by pixel, so a rectangle that hangs over either edge
      // still draws the part that exists, at the same scale.
      if (fromY < 0 || fromY >= static_cast<int>(pixels->height) || toY < 0 || toY >= static_cast<int>(image.height))
        continue;
      for (int column = 0; column < width; ++column) {
        const int fromX = sourceX + static_cast<int>(int64_t{column} * sourceWidth / width);
        const int toX = x + column;
        if (fromX < 0 || fromX >= static_cast<int>(pixels->width) || toX < 0 || toX >= static_cast<int>(image.width))
          continue;
        image.pixels[size_t(toY) * image.width + size_t(toX)] = pixels->At(uint32_t(fromX), uint32_t(fromY));
      }
    }
  });
  return drawn ? height : Fail<int>(ERROR_INVALID_HANDLE);
}

int SetWindowRgn(HWND window, HRGN region, BOOL redraw) {
  if (!IsWindow(window)) return Fail<int>(ERROR_INVALID_WINDOW_HANDLE);
  std::optional<Region> shape;
  if (region != nullptr) {
    shape = Gdi().FindRegion(region);
    if (!shape) return Fail<int>(ERROR_INVALID_HANDLE);
    // A region given to a window belongs to the system from then on. The shape has been copied by
    // now, so the handle can go; on the failure paths above the caller keeps it.
    DeleteObject(region);
  }
  Gdi().SetWindowRegion(window, std::move(shape));
  if (redraw) InvalidateRect(window, nullptr, TRUE);
  return 1;
}

int GetWindowRgn(HWND window, HRGN region) {
  const std::optional<Region> shape = Gdi().WindowRegion(window);
  // A window without a shape of its own reports ERROR, and the caller's region is then left
  // untouched.
  if (!shape || !Gdi().SetRegion(region, *shape)) return ERROR;
  return KindOf(*shape);
}

int DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format) {
  if (text == nullptr || rect == nullptr || !Gdi().FindDc(dc)) return Fail<int>(ERROR_INVALID_PARAMETER);
  // A negative length means that the text ends at its null. Otherwise exactly that many characters
  // are taken, and no terminator is needed.
  std::string line(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length));
  if ((format & DT_NOPREFIX) == 0) {
    // "&&" shows one '&'; a single '&' only marks the character after it.
    std::string shown;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '&' && i + 1 < line.size()) ++i;
      if (line[i] != '&' || (i > 0 && line[i - 1] == '&')) shown += line[i];
    }
    line = shown;
  }
  const FontDescription font = Gdi().FontOf(dc).value_or(FontDescription{});
  const int width = LineWidth(line, font);
  const int lineHeight = static_cast<int>(DrawGlyph('X', font).height);
  // Measuring draws nothing: the left and top edges stay, and the right and bottom ones are moved
  // to fit the text.
  if ((format & DT_CALCRECT) != 0) {
    rect->right = rect->left + width;
    rect->bottom = rect->top + lineHeight;
    return lineHeight;
  }
  int x = rect->left;
  // With edges 10 and 110 and a text 40 wide, x becomes 40. If DT_RIGHT is set as well, the next
  // test overrides this.
  if ((format & DT_CENTER) != 0) x = (rect->left + rect->right - width) / 2;
  if ((format & DT_RIGHT) != 0) x = rect->right - width;
  int y = rect->top;
  // Vertical placement takes effect together with DT_SINGLELINE; without that flag the text stays
  // at the top.
  if ((format & DT_SINGLELINE) != 0 && (format & DT_VCENTER) != 0) y = (rect->top + rect->bottom - lineHeight) / 2;
  if ((format & DT_SINGLELINE) != 0 && (format & DT_BOTTOM) != 0) y = rect->bottom - lineHeight;
  // Text is cut at the rectangle's edges.
  const std::optional<Region> before = Paint().ClipOf(dc);
  const Region box(*rect);
  Paint().SetClip(dc, before ? *before & box : box);
  ExtTextOutA(dc, x, y, 0, nullptr, line.data(), static_cast<UINT>(line.size()), nullptr);
  // The old clip, or the absence of one, has to come back, since the narrowed clip would otherwise
  // limit the program's later drawing on this DC.
  Paint().SetClip(dc, before);
  return lineHeight;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (font == nullptr) return Fail<HFONT>(ERROR_INVALID_PARAMETER);
  // Height and weight are what is passed on from the description. A weight of 0 means "don't care"
  // and becomes FW_NORMAL.
  return Gdi().CreateFont({font->lfHeight, font->lfWeight != 0 ? font->lfWeight : FW_NORMAL});
}

}  // extern "C"
