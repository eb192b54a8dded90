/*
 * Carries out GDI painting calls in software: palettes, bitmaps, brushes, text and bitmap
 * resources. A drawing call checks its arguments, reads colours and modes from the PaintState of
 * its device context, then changes the pixels of an Image inside a callback given to PaintObjects,
 * which finds the surface behind the HDC. Simple calls lean on general ones: BitBlt on StretchBlt,
 * TextOutA on ExtTextOutA, LoadBitmapA on the resource calls. Objects and state live in the
 * PaintObjects of the current Win32, so nothing is kept here between calls.
 */
#include <windows.h>

#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <cstring>
#include <string>

#include "platform/win32/handles.h"
#include "platform/win32/user/font_face.h"
#include "platform/win32/user/paint_objects.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

PaintObjects& Paint() { return Win32::Current().paint(); }

// Asked before StateOf in the calls that set or read state, because StateOf makes a fresh state
// for whatever handle it is given.
bool IsDc(HDC dc) { return Win32::Current().gdi().FindDc(dc).has_value(); }

// The result of a raster operation on one source and one destination pixel; nothing for one not offered.
std::optional<uint32_t> Combine(DWORD rop, uint32_t source, uint32_t target) {
  // A pixel uses the low 24 bits, red highest. A complement would also set the top byte, so it is
  // masked off: NOTSRCCOPY turns 0x0000FF into 0xFFFF00, not 0xFFFFFF00. Comparisons of whole
  // pixels, such as the one with the background colour in StretchBlt, depend on that byte being
  // zero.
  constexpr uint32_t kAll = 0xFFFFFF;
  switch (rop) {
    case SRCCOPY: return source;
    case SRCPAINT: return source | target;
    case SRCAND: return source & target;
    case SRCINVERT: return source ^ target;
    case SRCERASE: return source & ~target & kAll;
    case NOTSRCCOPY: return ~source & kAll;
    case DSTANDNOTSRC: return target & ~source & kAll;
    case BLACKNESS: return 0u;
    case WHITENESS: return kAll;
    default: return std::nullopt;
  }
}

// Right and bottom are exclusive. The rectangle is first cut down to the image, so callers may
// pass one that reaches past the edges; one that lies wholly outside, or is empty, comes back from
// IntersectRect empty and neither loop runs.
void FillPixels(Image& image, RECT rect, uint32_t pixel) {
  RECT bounds{0, 0, static_cast<LONG>(image.width), static_cast<LONG>(image.height)};
  IntersectRect(&rect, &rect, &bounds);
  for (LONG y = rect.top; y < rect.bottom; ++y) {
    for (LONG x = rect.left; x < rect.right; ++x) image.pixels[size_t(y) * image.width + size_t(x)] = pixel;
  }
}

// Drops a pixel that falls off the image and returns false, which lets the text and stretch loops
// run over the edges. The sign is tested before the casts to size_t, where a negative coordinate
// would become a huge index.
bool Put(Image& image, LONG x, LONG y, uint32_t pixel) {
  if (x < 0 || y < 0 || x >= static_cast<LONG>(image.width) || y >= static_cast<LONG>(image.height)) return false;
  image.pixels[size_t(y) * image.width + size_t(x)] = pixel;
  return true;
}

}  // namespace

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) {
    return Fail<HPALETTE>(ERROR_INVALID_PARAMETER);
  }
  return Paint().CreatePalette({palette->palPalEntry, palette->palPalEntry + palette->palNumEntries});
}

// A context that uses the stock palette holds null in its state, and the stock handle is put back
// in for the return value. The caller can thus hand the result to a later SelectPalette to restore
// what was there.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  const auto stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  if (!IsDc(dc) || (palette != stock && !Paint().PaletteOf(palette))) return Fail<HPALETTE>(ERROR_INVALID_HANDLE);
  PaintState& state = Paint().StateOf(dc);
  const HPALETTE before = state.palette != nullptr ? state.palette : stock;
  state.palette = palette != stock ? palette : nullptr;
  return before;
}

// The stock palette is held as null and so counts 0 entries, as does a selected palette that has
// been deleted since. Failure is GDI_ERROR, because 0 is a valid answer.
UINT RealizePalette(HDC dc) {
  if (!IsDc(dc)) return Fail<UINT>(ERROR_INVALID_HANDLE, GDI_ERROR);
  const HPALETTE palette = Paint().StateOf(dc).palette;
  const auto entries = palette != nullptr ? Paint().PaletteOf(palette) : std::nullopt;
  // A display of true colour maps every entry as it is.
  return entries ? static_cast<UINT>(entries->size()) : 0;
}

BOOL UpdateColors(HDC dc) { return IsDc(dc) || Fail(ERROR_INVALID_HANDLE); }

// With no buffer the answer is the size of the palette, whatever first and count say. Otherwise
// copying stops at the end of the palette: of 16 entries, first 10 and count 20 give 6, and a
// first of 16 or more gives 0.
UINT GetPaletteEntries(HPALETTE palette, UINT first, UINT count, PALETTEENTRY* entries) {
  const auto held = Paint().PaletteOf(palette);
  if (!held) return Fail<UINT>(ERROR_INVALID_HANDLE);
  if (entries == nullptr) return static_cast<UINT>(held->size());
  UINT copied = 0;
  for (; copied < count && first + copied < held->size(); ++copied) entries[copied] = (*held)[first + copied];
  return copied;
}

// A new memory context starts with a black bitmap of 1 by 1, so that it has a surface before the
// caller selects a bitmap of its own. MakeMemoryDc takes that bitmap off the list of objects owned
// by the process.
HDC CreateCompatibleDC(HDC) {
  const HDC dc = Win32::Current().gdi().CreateDc(0);
  Paint().MakeMemoryDc(dc, Paint().CreateBitmap({1, 1, {0}}));
  return dc;
}

// Without CBM_INIT the size comes from header and the pixels start black. With it, both size and
// pixels come from info and bits, and header only has to be present. A negative height marks rows
// stored from the top down, so its absolute value is the size.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!IsDc(dc) || header == nullptr) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  const auto width = static_cast<uint32_t>(std::max<LONG>(header->biWidth, 0));
  const auto height = static_cast<uint32_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
  if ((init & CBM_INIT) == 0)
    return Paint().CreateBitmap({width, height, std::vector<uint32_t>(size_t{width} * height)});
  if (info == nullptr || usage != DIB_RGB_COLORS) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  std::optional<Image> pixels = DecodeBitmap(*info, bits);
  if (!pixels) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  return Paint().CreateBitmap(std::move(*pixels));
}

// Tries the handle as a font first, then as a bitmap. A null buffer asks for the size needed, and
// a buffer that is too small fails before anything is written.
int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  if (const std::optional<FontDescription> font = Win32::Current().gdi().DescribeFont(object)) {
    if (buffer == nullptr) return sizeof(LOGFONTA);
    if (size < static_cast<int>(sizeof(LOGFONTA))) return Fail<int>(ERROR_INSUFFICIENT_BUFFER);
    LOGFONTA described{};
    // The face's own size is that of its cell.
    described.lfHeight = font->height != 0 ? font->height : static_cast<LONG>(DrawGlyph('X', *font).height);
    described.lfWeight = font->weight;
    std::memcpy(buffer, &described, sizeof described);
    return sizeof described;
  }
  const auto pixels = Paint().BitmapPixels(static_cast<HBITMAP>(object));
  if (!pixels) return Fail<int>(ERROR_INVALID_HANDLE);
  if (buffer == nullptr) return sizeof(BITMAP);
  if (size < static_cast<int>(sizeof(BITMAP))) return Fail<int>(ERROR_INSUFFICIENT_BUFFER);
  // A section reports the layout it was created with and the address of its own bits. That storage
  // goes when the bitmap is deleted, so the pointer must not be used after that. Other bitmaps are
  // described below as 32 bits a pixel with no address.
  if (const DibSection* section = Paint().SectionOf(static_cast<HBITMAP>(object))) {
    const BITMAP described{0,
                           section->width,
                           section->height,
                           section->rowBytes,
                           1,
                           section->bitsPerPixel,
                           const_cast<uint8_t*>(section->bits.data())};
    std::memcpy(buffer, &described, sizeof described);
    return sizeof described;
  }
  BITMAP described{0,
                   static_cast<LONG>(pixels->width),
                   static_cast<LONG>(pixels->height),
                   static_cast<LONG>(pixels->width * 4),
                   1,
                   32,
                   nullptr};
  std::memcpy(buffer, &described, sizeof described);
  return sizeof described;
}

// Returns the mode that was set before. The range test relies on the four modes being consecutive
// numbers from BLACKONWHITE to HALFTONE.
int SetStretchBltMode(HDC dc, int mode) {
  if (!IsDc(dc) || mode < BLACKONWHITE || mode > HALFTONE) return Fail<int>(ERROR_INVALID_PARAMETER);
  return std::exchange(Paint().StateOf(dc).stretchMode, mode);
}

BOOL StretchBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, int sourceWidth,
                int sourceHeight, DWORD rop) {
  // Combining two zeros is a probe: the answer has a value exactly when the operation is one that
  // Combine offers. Having passed it here, the loop below can dereference the result for each
  // pixel without another test.
  if (!Combine(rop, 0, 0) || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // Colour to monochrome: the source's background colour becomes white and every other colour black. Monochrome to
  // colour: white becomes the target's background colour and black its text colour.
  const bool toMonochrome = Paint().DrawsMonochrome(target);
  const bool fromMonochrome = Paint().DrawsMonochrome(source);
  const uint32_t sourceBack = PixelOf(Paint().StateOf(source).back);
  const uint32_t targetBack = PixelOf(Paint().StateOf(target).back);
  const uint32_t targetText = PixelOf(Paint().StateOf(target).text);
  // Runs on the source pixel before the raster operation. Between two surfaces of the same kind
  // the pixel passes unchanged; the colours were read beforehand, so one set of them holds for the
  // whole copy.
  const auto convert = [&](uint32_t pixel) -> uint32_t {
    if (toMonochrome && !fromMonochrome) return pixel == sourceBack ? 0xFFFFFF : 0;
    if (fromMonochrome && !toMonochrome) return pixel != 0 ? targetBack : targetText;
    return pixel;
  };
  return Paint().WithSurfaces(target, source, [&](Image& to, const Image& from) {
    for (int row = 0; row < height; ++row) {
      // Picks one source row for each target row by rounding down, with no blending. Stretching 3
      // rows to 5 reads offsets 0, 0, 1, 1, 2; shrinking skips rows. The product is taken in 64
      // bits because two large ints could overflow before the division.
      const int fromY = sourceY + static_cast<int>(int64_t{row} * sourceHeight / height);
      if (fromY < 0 || fromY >= static_cast<int>(from.height)) continue;
      for (int column = 0; column < width; ++column) {
        const int fromX = sourceX + static_cast<int>(int64_t{column} * sourceWidth / width);
        const LONG toX = x + column, toY = y + row;
        // A pixel whose source or target lies off its surface is passed over, and the target keeps
        // its old value there, even for operations that ignore the source.
        if (fromX < 0 || fromX >= static_cast<int>(from.width) || toX < 0 || toY < 0 ||
            toX >= static_cast<LONG>(to.width) || toY >= static_cast<LONG>(to.height)) {
          continue;
        }
        const uint32_t old = to.pixels[size_t(toY) * to.width + size_t(toX)];
        Put(to, toX, toY, *Combine(rop, convert(from.At(uint32_t(fromX), uint32_t(fromY))), old));
      }
    }
  }) || Fail(ERROR_INVALID_HANDLE);
}

BOOL BitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  return StretchBlt(target, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

// Takes just the two operations that need no brush. Right and bottom are x plus width and y plus
// height, so a width or height of zero paints nothing.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (rop != BLACKNESS && rop != WHITENESS) return Fail(ERROR_INVALID_PARAMETER);
  return Paint().WithSurface(dc, [&](Image& image) {
    FillPixels(image, {x, y, x + width, y + height}, rop == BLACKNESS ? 0 : 0xFFFFFF);
  }) || Fail(ERROR_INVALID_HANDLE);
}

// Makes monochrome bitmaps of one plane and one bit a pixel. Without bits the bitmap stays black,
// as its pixels start at zero.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0 || planes != 1 || bitsPerPixel != 1) return Fail<HBITMAP>(ERROR_INVALID_PARAMETER);
  const HBITMAP bitmap = Paint().CreateMonochromeBitmap(uint32_t(width), uint32_t(height));
  if (bits == nullptr) return bitmap;
  const auto* rows = static_cast<const uint8_t*>(bits);
  // Rows in the caller's buffer are padded to 16 bits: a width of 16 takes 2 bytes and a width of
  // 17 takes 4.
  const size_t stride = (size_t(width) + 15) / 16 * 2;
  const HDC dc = CreateCompatibleDC(nullptr);
  // WithSurface reaches a bitmap through a context, so the new one is selected into a temporary
  // context. SelectObject gives back the 1 by 1 bitmap it replaces, and that one is deleted at
  // once as nobody else will.
  DeleteObject(SelectObject(dc, bitmap));
  Paint().WithSurface(dc, [&](Image& image) {
    for (uint32_t y = 0; y < image.height; ++y) {
      for (uint32_t x = 0; x < image.width; ++x) {
        // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1, shifted right
        // by 7 - 2 = 5.
        const bool white = (rows[y * stride + x / 8] >> (7 - x % 8) & 1) != 0;
        image.pixels[size_t(y) * image.width + x] = white ? 0xFFFFFF : 0;
      }
    }
  });
  DeleteDC(dc);
  return bitmap;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (rect == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  // Every other pixel of the frame, inverted, so that drawing it twice takes it away.
  return Paint().WithSurface(dc, [&](Image& image) {
    const auto flip = [&](LONG x, LONG y) {
      // The parity of x + y is taken in surface coordinates, so the same rectangle hits the same
      // pixels each time, which the undoing by a second call depends on.
      if (x >= 0 && y >= 0 && x < LONG(image.width) && y < LONG(image.height) && (x + y) % 2 == 0) {
        uint32_t& pixel = image.pixels[size_t(y) * image.width + size_t(x)];
        pixel = ~pixel & 0xFFFFFF;
      }
    };
    for (LONG x = rect->left; x < rect->right; ++x) {
      flip(x, rect->top);
      // In a rectangle one pixel high the top and bottom rows are the same. Without this test each
      // pixel would be inverted twice and nothing would show. The test on the right edge below
      // does the same for a width of one.
      if (rect->bottom - 1 > rect->top) flip(x, rect->bottom - 1);
    }
    // Starts one row below the top and ends one above the bottom, since the corners were already
    // inverted by the rows.
    for (LONG y = rect->top + 1; y < rect->bottom - 1; ++y) {
      flip(rect->left, y);
      if (rect->right - 1 > rect->left) flip(rect->right - 1, y);
    }
  }) || Fail(ERROR_INVALID_HANDLE);
}

HBRUSH CreateSolidBrush(COLORREF colour) { return Paint().CreateBrush(colour & 0xFFFFFF); }

// Brushes made by CreateSolidBrush are looked up first; ColorOfBrush is asked for the rest. A
// brush for which neither has a colour fails before any pixel is touched.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (rect == nullptr) return Fail<int>(ERROR_INVALID_PARAMETER);
  std::optional<COLORREF> colour = Paint().ColourOf(brush);
  if (!colour) colour = ColorOfBrush(brush);
  if (!colour) return Fail<int>(ERROR_INVALID_HANDLE);
  return Paint().WithSurface(dc, [&](Image& image) { FillPixels(image, *rect, PixelOf(*colour)); }) ||
         Fail<int>(ERROR_INVALID_HANDLE);
}

// Keeps the low 24 bits of the colour and returns the one before. Failure is CLR_INVALID rather
// than 0, because 0 is black and a valid earlier colour.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
  if (!IsDc(dc)) return Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
  return std::exchange(Paint().StateOf(dc).text, colour & 0xFFFFFF);
}

COLORREF GetTextColor(HDC dc) {
  if (!IsDc(dc)) return Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
  return Paint().StateOf(dc).text;
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
  if (!IsDc(dc)) return Fail<COLORREF>(ERROR_INVALID_HANDLE, CLR_INVALID);
  return std::exchange(Paint().StateOf(dc).back, colour & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  if (!IsDc(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return Fail<int>(ERROR_INVALID_PARAMETER);
  return std::exchange(Paint().StateOf(dc).backMode, mode);
}

// Draws glyph by glyph, each moving the next along by its own width; the array of spacings in the
// last parameter is not read. With ETO_OPAQUE the rectangle is filled first, even when the text is
// empty.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length, const INT*) {
  if (!IsDc(dc) || (text == nullptr && length != 0)) return Fail(ERROR_INVALID_PARAMETER);
  // A copy, not a reference, so the colours and mode stay the same throughout the drawing.
  const PaintState state = Paint().StateOf(dc);
  const FontDescription font = Win32::Current().gdi().FontOf(dc).value_or(FontDescription{});
  // A mirrored window's DC is shown turned over: its text is laid down turned over too, last letter first, so that
  // it reads from left to right on the screen and still covers x to x plus its width.
  const HWND window = WindowFromDC(dc);
  const bool mirrored = window != nullptr && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
  int width = 0;
  if (mirrored) {
    // The full width is needed before the first glyph is placed, as mirrored text is laid from its
    // far end. The cast to uint8_t keeps characters from 0x80 up from becoming negative.
    for (UINT i = 0; i < length; ++i) width += static_cast<int>(DrawGlyph(static_cast<uint8_t>(text[i]), font).width);
  }
  return Paint().WithSurface(dc, [&](Image& image) {
    if ((options & ETO_OPAQUE) != 0 && rect != nullptr) FillPixels(image, *rect, PixelOf(state.back));
    int advance = 0;
    for (UINT i = 0; i < length; ++i) {
      const GlyphBitmap glyph = DrawGlyph(static_cast<uint8_t>(text[i]), font);
      const auto glyphWidth = static_cast<int>(glyph.width);
      // With x 10 and glyphs 6 and 8 wide, the width is 14. Mirrored, the first starts at 10 + 14
      // - 0 - 6 = 18 and the second at 10 + 14 - 6 - 8 = 10, so together they still cover 10 to
      // 23.
      const int left = mirrored ? x + width - advance - glyphWidth : x + advance;
      if (state.backMode == OPAQUE) {
        FillPixels(image, {left, y, left + glyphWidth, y + LONG(glyph.height)}, PixelOf(state.back));
      }
      for (uint32_t row = 0; row < glyph.height; ++row) {
        for (uint32_t column = 0; column < glyph.width; ++column) {
          const LONG at = mirrored ? left + glyphWidth - 1 - LONG(column) : left + LONG(column);
          if (glyph.At(column, row)) Put(image, at, y + LONG(row), PixelOf(state.text));
        }
      }
      advance += glyphWidth;
    }
  }) || Fail(ERROR_INVALID_HANDLE);
}

// The sign is tested before the cast, which would turn a negative length into a huge count.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
  return length >= 0 && ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

// Adds up the same glyph widths that ExtTextOutA advances by, so the measured width matches what
// is drawn. Empty text has width 0 but still the height of a space.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
  if (!IsDc(dc) || size == nullptr || length < 0 || (text == nullptr && length != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const FontDescription font = Win32::Current().gdi().FontOf(dc).value_or(FontDescription{});
  *size = {0, static_cast<LONG>(DrawGlyph(' ', font).height)};
  for (int i = 0; i < length; ++i) {
    const GlyphBitmap glyph = DrawGlyph(static_cast<uint8_t>(text[i]), font);
    size->cx += static_cast<LONG>(glyph.width);
    size->cy = std::max(size->cy, static_cast<LONG>(glyph.height));
  }
  return TRUE;
}

// Returns one bit a pixel, whatever colours the bitmap holds, in the row layout that CreateBitmap
// reads. No more than the given number of bytes is written, and the count written is returned.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  const std::optional<Image> pixels = Paint().BitmapPixels(bitmap);
  if (!pixels || bytes < 0 || bits == nullptr) return Fail<LONG>(ERROR_INVALID_PARAMETER);
  const size_t stride = (pixels->width + 15) / 16 * 2;
  auto* out = static_cast<uint8_t*>(bits);
  const size_t total = std::min(static_cast<size_t>(bytes), stride * pixels->height);
  // Clearing comes first because the loop sets bits for light pixels and leaves those for dark
  // ones alone.
  std::fill(out, out + total, uint8_t{0});
  for (uint32_t row = 0; row < pixels->height; ++row) {
    for (uint32_t column = 0; column < pixels->width; ++column) {
      const size_t at = row * stride + column / 8;
      if (at >= total) break;
      const uint32_t pixel = pixels->pixels[size_t{row} * pixels->width + column];
      const uint32_t light = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
      // Light means that the three channels average at least 128: 0x808080 sums to 384 and sets
      // its bit, 0x7F7F7F sums to 381 and does not.
      if (light >= 3 * 128) out[at] = static_cast<uint8_t>(out[at] | (0x80 >> (column % 8)));
    }
  }
  return static_cast<LONG>(total);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (type != RT_BITMAP || name == nullptr) return Fail<HRSRC>(ERROR_RESOURCE_TYPE_NOT_FOUND);
  // A name may be a number in place of a pointer: values up to 0xFFFF are resource ids, and
  // anything higher is read as a string.
  const auto number = reinterpret_cast<ULONG_PTR>(name);
  const std::vector<uint8_t>* packed = number > 0xFFFF ? Paint().PackedResource(module, std::string(name))
                                                       : Paint().PackedResource(module, static_cast<WORD>(number));
  // The handle is the address of the packed bytes that PaintObjects keeps. LoadResource and
  // SizeofResource cast it back, so they must be given a handle from here, and the caller has
  // nothing to free.
  return packed != nullptr ? reinterpret_cast<HRSRC>(const_cast<std::vector<uint8_t>*>(packed))
                           : Fail<HRSRC>(ERROR_RESOURCE_NAME_NOT_FOUND);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (resource == nullptr) return Fail<HGLOBAL>(ERROR_INVALID_HANDLE);
  return reinterpret_cast<std::vector<uint8_t>*>(resource)->data();
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  return resource != nullptr ? static_cast<DWORD>(reinterpret_cast<std::vector<uint8_t>*>(resource)->size()) : 0;
}

// FindResourceA has already set the error when it finds nothing, so null is simply passed on.
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) {
  const HRSRC resource = FindResourceA(instance, name, RT_BITMAP);
  if (resource == nullptr) return nullptr;
  const auto* info = static_cast<const BITMAPINFO*>(LockResource(LoadResource(instance, resource)));
  const BITMAPINFOHEADER& header = info->bmiHeader;
  // The pixel bits follow the header and the colour table, so the length of the table must agree
  // with the one used in packing. With 4 bits a pixel, biClrUsed 0 and a header of 40 bytes, they
  // start at 40 + 16 * 4 = 104.
  const size_t colours = header.biBitCount > 8 ? 0 : (header.biClrUsed ? header.biClrUsed : 1u << header.biBitCount);
  const auto* bits = reinterpret_cast<const uint8_t*>(info) + header.biSize + colours * sizeof(RGBQUAD);
  std::optional<Image> pixels = DecodeBitmap(*info, bits);
  if (!pixels) return Fail<HBITMAP>(ERROR_INVALID_DATA);
  return Paint().CreateBitmap(std::move(*pixels));
}

}  // extern "C"
