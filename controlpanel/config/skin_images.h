// The consumer board's look: numbered 8-bit pictures that take the user's button face and a control's colour, drawn
// whole, stretched or in slices, the shapes cut out of them, and a group box painted from one of them.
#pragma once

#include <windows.h>

#include <wingdi_paint.h>
#include <wingdi_shapes.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zrv::page {

// One picture: a writable copy, because its palette is rewritten for each drawing.
struct SkinImage {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> palette;
  } info;
  std::vector<uint8_t> rows;  // Bottom-up, each padded to four bytes.

  int Width() const { return info.header.biWidth; }
  int Height() const { return info.header.biHeight; }
  size_t RowBytes() const { return (size_t(Width()) + 3) / 4 * 4; }
  // y counts from the top.
  uint8_t At(int x, int y) const { return rows[RowBytes() * size_t(Height() - 1 - y) + size_t(x)]; }
  const BITMAPINFO* Bitmap() const { return reinterpret_cast<const BITMAPINFO*>(&info); }
};

// A caption to lay over a picture.
struct SkinTextLayout {
  HWND window = nullptr;
  int weight = 0;  // 0 keeps the font's weight.
  RECT rect{};
  std::string text;
  std::optional<COLORREF> colour;
  UINT flags = 0;
};

class SkinImageStrip {
 public:
  static constexpr int kImageCount = 84;

  void SetResourceModule(HMODULE module) { resourceModule = module; }

  // Nothing for a number without a picture in the module.
  const SkinImage* Load(int number);
  bool Tint(int number, COLORREF colour);
  // A right or bottom of -1 is the picture's own width or height.
  void Draw(HDC dc, int x, int y, int right, int bottom, int number);
  void MakeRegion(int number, int width, HRGN region);
  void DrawSliced(HDC dc, int x, int y, int number, int width, int height, const SkinTextLayout* text);
  void DrawWithText(HDC dc, int number, const SkinTextLayout& text);
  static void DrawText(HWND window, HDC dc, int weight, const RECT& rect, const std::string& text,
                       std::optional<COLORREF> colour, UINT flags);
  // A new region, or null when there is no memory for its mask.
  static HRGN InsetRegion(HRGN region, int left, int right, int top, int bottom);

  // Copies the columns [sourceX, sourceX + sourceWidth) of rows [sourceY, sourceY + sourceHeight) to the rectangle.
  void DrawPart(HDC dc, const SkinImage& image, int x, int y, int width, int height, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight);

 private:
  HMODULE resourceModule = nullptr;
  std::array<std::unique_ptr<SkinImage>, kImageCount> images;
};

// Paints a static (or group box) from picture 54: its frame in nine slices and its caption in bold.
class SkinGroupBoxPainter {
 public:
  ~SkinGroupBoxPainter() { Detach(); }
  bool Attach(HWND control, SkinImageStrip& strip);
  void Detach();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint();

  HWND window = nullptr;
  WNDPROC previous = nullptr;
  SkinImageStrip* strip = nullptr;
  int image = 54;
};

// The caption rectangle of a group box whose client rectangle is `client`, for a font of the given height.
RECT SkinGroupCaptionRect(const RECT& client, int fontHeight);

// The height of the window's font (the system font when it has none).
int SkinFontHeight(HWND window);

}  // namespace zrv::page
