// The banner picture that fills each page's background, tinted with the user's button-face colour, and the helpers
// that draw the pages' label texts over it.
#pragma once

#include <windows.h>

#include <wingdi_paint.h>

#include <array>
#include <cstdint>
#include <vector>

namespace zrv::page {

// The tint of one channel of a grey colour-table entry: grey x face / 192, held at 255.
uint8_t PageTintChannel(uint8_t grey, uint8_t face);

class PageBanner {
 public:
  // The bitmap numbers in the page library's own module, for the usual and the partner's edition.
  static constexpr WORD kBitmap = 136;
  static constexpr WORD kPartnerBitmap = 137;

  explicit PageBanner(WORD bitmap = kBitmap, WORD partnerBitmap = kPartnerBitmap)
      : bitmap_(bitmap), partnerBitmap_(partnerBitmap) {}
  PageBanner(const PageBanner&) = delete;
  PageBanner& operator=(const PageBanner&) = delete;
  ~PageBanner();

  // Loads and copies the bitmap once; true when it is loaded.
  bool Load();
  // Recomputes the tint and the palette; false when there is no bitmap or no memory for the palette.
  bool CreatePalette();
  // Stretches the banner over the rectangle, whose right and bottom edges are inclusive.
  void Paint(HDC dc, const RECT& rect);
  // Paints it over the window's client area, as a page's background.
  void PaintClient(HWND window, HDC dc);
  bool OnPaletteChanged(HWND window);

  bool Loaded() const { return loaded; }
  HPALETTE Palette() const { return palette; }

 private:
  WORD bitmap_;
  WORD partnerBitmap_;
  HPALETTE palette = nullptr;
  bool loaded = false;
  BITMAPINFO* header = nullptr;  // Inside copy.
  int colourCount = 0;
  std::array<RGBQUAD, 256> storedColours{};
  std::vector<uint8_t> copy;  // The whole packed bitmap.
};

// Draws a dialog item's text at the item's place: embossed when opaque, else in its own font, transparently, in the
// window-text colour when windowText is set.
void PageDrawItemText(PageBanner& banner, HWND dialog, HDC dc, int item, bool opaque, bool windowText);
// Draws a text, embossed to the given depth; true when the last drawing call succeeded.
bool PageDrawEmbossedText(HDC dc, const char* text, int x, int y, UINT options, int depth, bool highlight);
// ExtTextOutA without clipping or spacing, made once more when it fails.
BOOL PageTextOut(HDC dc, int x, int y, UINT options, const char* text, int length);

}  // namespace zrv::page
