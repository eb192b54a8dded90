#include "controlpanel/shared/banner.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/com_server.h"
#include "controlpanel/shared/page_window.h"

namespace zrv::page {
namespace {

constexpr int kPaletteVersion = 0x300;
constexpr int kPaletteEntries = 256;
constexpr int kNeutralFace = 192;

bool IsGrey(const RGBQUAD& colour) { return colour.rgbRed == colour.rgbGreen && colour.rgbGreen == colour.rgbBlue; }

// Restores the DC's text colour and background mode when the drawing is done.
class TextScope {
 public:
  explicit TextScope(HDC dc) : dc_(dc), colour_(GetTextColor(dc)), mode_(SetBkMode(dc, TRANSPARENT)) {}
  TextScope(const TextScope&) = delete;
  TextScope& operator=(const TextScope&) = delete;
  ~TextScope() {
    SetTextColor(dc_, colour_);
    if (mode_ != 0) SetBkMode(dc_, mode_);
  }

 private:
  HDC dc_;
  COLORREF colour_;
  int mode_;
};

}  // namespace

uint8_t PageTintChannel(uint8_t grey, uint8_t face) {
  return static_cast<uint8_t>(std::min(grey * face / kNeutralFace, 255));
}

PageBanner::~PageBanner() {
  if (palette != nullptr) DeleteObject(palette);
}

bool PageBanner::Load() {
  if (loaded) return true;
  const HMODULE module = Application().Instance();
  const WORD id = AdapterState().partnerEdition ? partnerBitmap_ : bitmap_;
  const HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), RT_BITMAP);
  if (resource == nullptr) return false;
  const auto* packed = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
  const DWORD available = SizeofResource(module, resource);
  if (packed == nullptr || available < sizeof(BITMAPINFOHEADER)) return false;

  BITMAPINFOHEADER info;
  std::memcpy(&info, packed, sizeof info);
  if (info.biBitCount == 0 || info.biBitCount > 8 || info.biSizeImage == 0 || info.biSize < sizeof(BITMAPINFOHEADER)) {
    return false;
  }
  colourCount = 1 << info.biBitCount;
  const size_t size = info.biSize + size_t(colourCount) * sizeof(RGBQUAD) + info.biSizeImage;
  if (size > available) return false;
  copy.assign(packed, packed + size);
  header = reinterpret_cast<BITMAPINFO*>(copy.data());
  std::memcpy(storedColours.data(), copy.data() + info.biSize, size_t(colourCount) * sizeof(RGBQUAD));
  loaded = true;
  return CreatePalette();
}

bool PageBanner::CreatePalette() {
  if (!Load()) return false;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const size_t bytes = sizeof(LOGPALETTE) + (kPaletteEntries - 1) * sizeof(PALETTEENTRY);
  std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes]);
  if (!memory) return false;
  auto* logical = reinterpret_cast<LOGPALETTE*>(memory.get());
  logical->palVersion = kPaletteVersion;
  logical->palNumEntries = static_cast<WORD>(colourCount);

  RGBQUAD* colours = header->bmiColors;
  for (int i = 0; i < colourCount; ++i) {
    const RGBQUAD& stored = storedColours[size_t(i)];
    colours[i] = stored;
    if (IsGrey(stored)) {
      colours[i].rgbRed = PageTintChannel(stored.rgbRed, GetRValue(face));
      colours[i].rgbGreen = PageTintChannel(stored.rgbGreen, GetGValue(face));
      colours[i].rgbBlue = PageTintChannel(stored.rgbBlue, GetBValue(face));
    }
    logical->palPalEntry[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
  }
  if (palette != nullptr) DeleteObject(palette);
  palette = ::CreatePalette(logical);
  return true;
}

void PageBanner::Paint(HDC dc, const RECT& rect) {
  if (!Load()) return;
  if (palette != nullptr) {
    SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
  }
  const uint8_t* bits = copy.data() + header->bmiHeader.biSize + size_t(colourCount) * sizeof(RGBQUAD);
  const HBITMAP bitmap = CreateDIBitmap(dc, &header->bmiHeader, CBM_INIT, bits, header, DIB_RGB_COLORS);
  if (bitmap == nullptr) return;
  const HDC memory = CreateCompatibleDC(dc);
  const HGDIOBJ before = SelectObject(memory, bitmap);
  SetStretchBltMode(dc, COLORONCOLOR);
  const BITMAPINFOHEADER& info = header->bmiHeader;
  StretchBlt(dc, 0, 0, rect.right - rect.left + 1, rect.bottom - rect.top + 1, memory, 0, 0, info.biWidth,
             info.biHeight < 0 ? -info.biHeight : info.biHeight, SRCCOPY);
  SelectObject(memory, before);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

bool PageBanner::OnPaletteChanged(HWND window) {
  if (!Load() || palette == nullptr) return true;
  const HDC dc = GetDC(window);
  const HPALETTE before = SelectPalette(dc, palette, FALSE);
  RealizePalette(dc);
  UpdateColors(dc);
  if (before != nullptr) SelectPalette(dc, before, FALSE);
  ReleaseDC(window, dc);
  return true;
}

void PageDrawItemText(PageBanner&, HWND dialog, HDC dc, int item, bool opaque, bool windowText) {
  const HWND control = GetDlgItem(dialog, item);
  if (control == nullptr) return;
  char text[256] = {};
  GetWindowTextA(control, text, sizeof text);
  // The corner where the control's text starts in the dialog's layout.
  const RECT rect = ItemRectInClient(dialog, item);
  const POINT corner{rect.left, rect.top};

  if (opaque) {
    PageDrawEmbossedText(dc, text, corner.x, corner.y, ETO_OPAQUE, 1, false);
    return;
  }
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0));
  const HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;
  const COLORREF oldColour = windowText ? SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT)) : CLR_INVALID;
  SetBkMode(dc, TRANSPARENT);
  PageTextOut(dc, corner.x, corner.y, 0, text, static_cast<int>(std::strlen(text)));
  if (windowText) SetTextColor(dc, oldColour);
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

bool PageDrawEmbossedText(HDC dc, const char* text, int x, int y, UINT options, int depth, bool highlight) {
  const TextScope scope(dc);
  const int length = static_cast<int>(std::strlen(text));
  const auto draw = [&](int atX, int atY, int colour) {
    SetTextColor(dc, GetSysColor(colour));
    return PageTextOut(dc, atX, atY, options, text, length) != FALSE;
  };
  if (depth != 0) {
    return draw(x - depth, y - depth, COLOR_BTNHIGHLIGHT) && draw(x + depth, y + depth, COLOR_BTNSHADOW) &&
           draw(x, y, COLOR_3DDKSHADOW);
  }
  if (highlight) return draw(x, y, COLOR_HIGHLIGHT);
  return PageTextOut(dc, x, y, options, text, length) != FALSE;
}

BOOL PageTextOut(HDC dc, int x, int y, UINT options, const char* text, int length) {
  const auto count = static_cast<UINT>(std::max(length, 0));
  if (ExtTextOutA(dc, x, y, options, nullptr, text, count, nullptr)) return TRUE;
  return ExtTextOutA(dc, x, y, options, nullptr, text, count, nullptr);
}

void PageBanner::PaintClient(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  Paint(dc, client);
}

}  // namespace zrv::page
