// What painting needs beside the DCs themselves: logical palettes, bitmaps with pixels, solid brushes, the drawing
// state of each DC, and the surface that a window's DC paints on, which the window's picture shows under its
// children.
#pragma once

#include <windows.h>

#include <wingdi_paint.h>

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/adapter/image.h"
#include "platform/machine/process.h"
#include "platform/win32/engine/region.h"

namespace sim {

// A COLORREF is 0x00BBGGRR, a pixel 0x00RRGGBB.
constexpr uint32_t PixelOf(COLORREF colour) {
  return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

struct PaintState {
  HBITMAP bitmap = nullptr;  // Of a memory DC.
  HPALETTE palette = nullptr;
  COLORREF text = 0;
  COLORREF back = 0xFFFFFF;
  int backMode = OPAQUE;
  int stretchMode = BLACKONWHITE;
};

// The pixels of a bitmap made as a section, kept in the layout of the packed bitmap that it was made from: rows of
// whole 32-bit words in the bitmap's own order, with the indices of a colour table below 16 bits a pixel.
struct DibSection {
  LONG width = 0;
  LONG height = 0;
  LONG rowBytes = 0;
  WORD bitsPerPixel = 0;
  std::vector<uint8_t> bits;
};

class PaintObjects {
 public:
  HPALETTE CreatePalette(std::vector<PALETTEENTRY> entries);
  std::optional<std::vector<PALETTEENTRY>> PaletteOf(HPALETTE palette);
  HBITMAP CreateBitmap(Image pixels);
  // Transfers draw the pixels; the program reaches the section's bits (GetObject).
  HBITMAP CreateSection(Image pixels, DibSection section);
  // Null for a bitmap that is no section.
  const DibSection* SectionOf(HBITMAP bitmap);
  // A bitmap of one bit a pixel: its pixels are black or white, and transfers to and from it convert colours.
  HBITMAP CreateMonochromeBitmap(uint32_t width, uint32_t height);
  // Whether the DC draws on a monochrome bitmap.
  bool DrawsMonochrome(HDC dc);
  HBRUSH CreateBrush(COLORREF colour);
  std::optional<COLORREF> ColourOf(HBRUSH brush);
  // A brush that repeats a bitmap's 8 x 8 corner; a monochrome one paints its black with the DC's text colour and
  // its white with the background colour.
  HBRUSH CreatePatternBrush(HBITMAP bitmap);
  bool IsPatternBrush(HBRUSH brush);
  // The pixel that the brush gives at (x, y) of a DC, or nothing for a brush that paints nothing.
  std::optional<uint32_t> BrushPixel(HDC dc, HBRUSH brush, LONG x, LONG y);

  // Drawing on the DC is kept inside the region (its surface's coordinates), or anywhere without one.
  void SetClip(HDC dc, std::optional<Region> clip);
  std::optional<Region> ClipOf(HDC dc);
  // Any of the three kinds.
  bool Delete(HGDIOBJ object);
  // Frees what the process made and did not delete, as the system does at a program's exit, and says so.
  void OnProcessEnd(const Process& process);
  DWORD TypeOf(HGDIOBJ object);

  void MakeMemoryDc(HDC dc, HBITMAP firstBitmap);
  bool IsMemoryDc(HDC dc);
  // The state of any DC, made when first asked for.
  PaintState& StateOf(HDC dc);
  void ForgetDc(HDC dc);

  // Runs `paint` on the pixels that the DC draws on: the bitmap of a memory DC, or the surface of the DC's window
  // (client coordinates). False when the DC draws on nothing.
  template <typename Paint>
  bool WithSurface(HDC dc, Paint paint) {
    std::lock_guard lock(mutex_);
    Image* surface = SurfaceOf(dc);
    if (surface == nullptr) return false;
    const std::optional<Image> before = clips_.contains(dc) ? std::optional(*surface) : std::nullopt;
    paint(*surface);
    if (before) KeepOutsideClip(dc, *surface, *before);
    return true;
  }
  // Two DCs at once, for transfers; the source may be the target.
  template <typename Paint>
  bool WithSurfaces(HDC target, HDC source, Paint paint) {
    std::lock_guard lock(mutex_);
    Image* to = SurfaceOf(target);
    Image* from = SurfaceOf(source);
    if (to == nullptr || from == nullptr) return false;
    const std::optional<Image> before = clips_.contains(target) ? std::optional(*to) : std::nullopt;
    if (to == from) {
      Image copy = *from;
      paint(*to, copy);
    } else {
      paint(*to, *from);
    }
    if (before) KeepOutsideClip(target, *to, *before);
    return true;
  }
  std::optional<Image> BitmapPixels(HBITMAP bitmap);

  // A window's surface starts again as a plain face of the given size before it is painted for a picture.
  void ResetWindowSurface(HWND window, uint32_t width, uint32_t height, uint32_t face);
  std::optional<Image> WindowSurface(HWND window);

  // A bitmap resource held as one packed block: header, colour table and rows; by its number or by its name.
  const std::vector<uint8_t>* PackedResource(HINSTANCE module, WORD id);
  const std::vector<uint8_t>* PackedResource(HINSTANCE module, const std::string& name);

 private:
  Image* SurfaceOf(HDC dc);
  void KeepOutsideClip(HDC dc, Image& surface, const Image& before);

  std::recursive_mutex mutex_;
  std::map<HPALETTE, std::vector<PALETTEENTRY>> palettes_;
  std::map<HBITMAP, Image> bitmaps_;
  std::map<HBITMAP, DibSection> sections_;
  // The process that made each palette, brush and bitmap that a program handles; a memory DC's first bitmap and a
  // pattern brush's copy belong to their DC and brush.
  std::map<HGDIOBJ, DWORD> creators_;
  std::set<HBITMAP> monochrome_;
  std::map<HBRUSH, COLORREF> brushes_;
  std::map<HBRUSH, HBITMAP> patterns_;
  std::map<HDC, Region> clips_;
  std::map<HDC, PaintState> states_;
  std::map<HDC, bool> memoryDcs_;
  std::map<HWND, Image> windowSurfaces_;
  std::map<std::pair<HINSTANCE, WORD>, std::vector<uint8_t>> resources_;
  std::map<std::pair<HINSTANCE, std::string>, std::vector<uint8_t>> namedResources_;
};

// The pixels of a packed bitmap of 1, 4, 8 or 24 bits, top row first; nothing for a form it cannot read.
std::optional<Image> DecodeBitmap(const BITMAPINFO& info, const void* bits);

}  // namespace sim
