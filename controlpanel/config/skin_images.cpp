/*
 * Loads 8-bit bitmaps from a module's resources, recolours parts of their palettes and draws them
 * whole, stretched or in slices, with or without a caption. Drawing, tinting and region making by
 * number all go through Load, whose cache holds one palette per picture, so a tint lasts until the
 * next one. Palette indexes 200 to 224 count as background and are left out of the regions.
 * Captioned pictures are composed off-screen and copied in one step. The group box painter
 * replaces a window's procedure, finds itself through the window's user data and tints its picture
 * before each drawing.
 */
#include "controlpanel/config/skin_images.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace zrv::page {
namespace {

struct Resource {
  int image;
  WORD bitmap;
};
// Load finds a picture's bitmap here; a number that is not listed gives null, and the drawing
// methods then do nothing.
constexpr Resource kResources[] = {{21, 139}, {22, 140}, {23, 141}, {24, 142}, {41, 143}, {42, 144}, {54, 145}};

// Pictures whose background shades follow the button face.
bool TakesBackgroundShades(int number) {
  // Both ends of a range count. Of the numbers in kResources, 21 to 24 and 54 pass, while 41 and
  // 42 keep the palette they were stored with.
  const auto in = [&](int first, int last) { return number >= first && number <= last; };
  return in(0, 3) || in(8, 13) || number == 18 || in(20, 28) || in(43, 54) || in(59, 69);
}

// The face colour itself sits at 217, which leaves 17 darker shades below it and 7 lighter ones
// above.
constexpr int kFirstBackground = 200, kLastBackground = 224, kFace = 217;
// Tint fills both ends, so it writes the 101 entries from 50 to 150 and stays clear of the
// background shades.
constexpr int kFirstTint = 50, kTintSteps = 100;

bool IsBackground(uint8_t index) { return index >= kFirstBackground && index <= kLastBackground; }

// Narrowing without the limit would wrap: 260 would become 4, turning a light shade nearly black.
uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

RGBQUAD Shifted(COLORREF colour, int by) {
  // RGBQUAD starts with blue, whereas a COLORREF has red in its lowest byte, so the channels are
  // taken one by one.
  return {Clamp(GetBValue(colour) + by), Clamp(GetGValue(colour) + by), Clamp(GetRValue(colour) + by), 0};
}

// How much wider than the picture a control of the given width is, for the pictures that stretch with it.
int StretchOf(int number, int width) {
  // The figure taken off is the smallest width that SlicesOf gives for the same picture, so the
  // two have to change together. Picture 41 in a control 100 wide gives 83.
  switch (number) {
    case 37:
    case 38: return width - 63;
    case 41:
    case 42: return width - 17;
    case 55:
    case 56: return width - 51;
    default: return 0;
  }
}

// The widths of the two ends, which are not stretched, and the least total width: the ends plus
// one middle column, as in 53 + 9 + 1 = 63.
struct Slices {
  int left, right, smallest;
};

std::optional<Slices> SlicesOf(int number) {
  switch (number) {
    case 37:
    case 38: return Slices{53, 9, 63};
    case 41:
    case 42: return Slices{8, 8, 17};
    case 52: return Slices{9, 9, 19};
    case 55:
    case 56: return Slices{44, 6, 51};
    default: return std::nullopt;
  }
}

// A memory DC with a bitmap of true colour, for composing before one copy to the screen.
class Composition {
 public:
  Composition(HDC target, int width, int height) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(target);
    BITMAPINFOHEADER header{sizeof header, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    bitmap_ = CreateDIBitmap(target, &header, 0, nullptr, nullptr, DIB_RGB_COLORS);
    // Set only once the bitmap is in the DC, so Ready covers a failure of either creation as well
    // as of the selection.
    if (dc_ != nullptr && bitmap_ != nullptr) previous_ = SelectObject(dc_, bitmap_);
  }
  ~Composition() {
    // Putting the old bitmap back returns ours, which can then be deleted; GDI does not delete a
    // bitmap that is still selected in a DC.
    if (previous_ != nullptr) DeleteObject(SelectObject(dc_, previous_));
    // Reached when the bitmap was made but never selected, for instance because there was no DC.
    if (bitmap_ != nullptr && previous_ == nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  // A copy would hold the same handles and delete them a second time.
  Composition(const Composition&) = delete;
  Composition& operator=(const Composition&) = delete;

  bool Ready() const { return previous_ != nullptr; }
  HDC dc() const { return dc_; }
  void CopyTo(HDC target, int x, int y) const { BitBlt(target, x, y, width_, height_, dc_, 0, 0, SRCCOPY); }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// Joins many small regions pairwise, which keeps each join small.
HRGN UnionOf(std::vector<HRGN> parts) {
  // Takes over the regions passed in and hands back one that the caller must delete. With no parts
  // that is an empty region, not null, so callers need no special case.
  if (parts.empty()) return CreateRectRgn(0, 0, 0, 0);
  while (parts.size() > 1) {
    std::vector<HRGN> joined;
    // Each pass halves the list: 5 regions become 3, then 2, then 1. The left one of a pair
    // receives the union and the right one is deleted.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      CombineRgn(parts[i], parts[i], parts[i + 1], RGN_OR);
      DeleteObject(parts[i + 1]);
      joined.push_back(parts[i]);
    }
    // A region without a partner goes on to the next pass unchanged.
    if (parts.size() % 2 != 0) joined.push_back(parts.back());
    parts = std::move(joined);
  }
  return parts.front();
}

HRGN RegionOfRuns(const std::vector<RECT>& runs) {
  std::vector<HRGN> parts;
  parts.reserve(runs.size());
  // CreateRectRgn leaves out the right and bottom edges, which is why runs are recorded with an
  // end one past their last pixel.
  for (const RECT& run : runs) parts.push_back(CreateRectRgn(run.left, run.top, run.right, run.bottom));
  return UnionOf(std::move(parts));
}

HFONT FontOfWindow(HWND window) {
  // WM_GETFONT answers null for a window that uses the system font.
  const auto font = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

LOGFONTA Describe(HFONT font) {
  LOGFONTA described{};
  GetObjectA(font, sizeof described, &described);
  return described;
}

}  // namespace

// The first successful call builds the picture and stores it; later calls return that same object
// with whatever tint it has by then. A failure stores nothing, so the next call tries again. The
// pointer still belongs to the strip, and callers must not delete it.
const SkinImage* SkinImageStrip::Load(int number) {
  if (number < 0 || number >= kImageCount) return nullptr;
  if (images[size_t(number)]) return images[size_t(number)].get();
  const Resource* resource = std::ranges::find(kResources, number, &Resource::image);
  if (resource == std::end(kResources) || resourceModule == nullptr) return nullptr;
  const HRSRC found = FindResourceA(resourceModule, MAKEINTRESOURCEA(resource->bitmap), RT_BITMAP);
  if (found == nullptr) return nullptr;
  const auto* packed = static_cast<const uint8_t*>(LockResource(LoadResource(resourceModule, found)));
  const DWORD size = SizeofResource(resourceModule, found);
  // Checked before the copy below, which would otherwise read past the end of a short resource.
  if (packed == nullptr || size < sizeof(SkinImage::Info)) return nullptr;

  auto image = std::unique_ptr<SkinImage>(new (std::nothrow) SkinImage);
  if (!image) return nullptr;
  std::memcpy(&image->info, packed, sizeof image->info);
  const BITMAPINFOHEADER& header = image->info.header;
  // A negative height would mean rows stored from the top, but At and DrawPart both count on the
  // lowest row coming first. A biClrUsed of 0 stands for the full 256 colours at this depth, so
  // both forms have the palette size that Info expects.
  if (header.biSize != sizeof header || header.biBitCount != 8 || header.biWidth <= 0 || header.biHeight <= 0 ||
      (header.biClrUsed != 0 && header.biClrUsed != 256)) {
    return nullptr;
  }
  // Rows are counted with their padding: a picture 17 wide takes 20 bytes a row.
  const size_t bytes = image->RowBytes() * size_t(header.biHeight);
  if (size < sizeof image->info + bytes) return nullptr;
  image->rows.assign(packed + sizeof image->info, packed + sizeof image->info + bytes);

  if (TakesBackgroundShades(number)) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (int index = kFirstBackground; index <= kLastBackground; ++index) {
      // With a face channel of 192, index 200 gets 192 - 136 = 56, index 217 gets 192 and index
      // 224 gets 248.
      image->info.palette[size_t(index)] = Shifted(face, 8 * (index - kFace));
    }
  }
  images[size_t(number)] = std::move(image);
  return images[size_t(number)].get();
}

bool SkinImageStrip::Tint(int number, COLORREF colour) {
  if (Load(number) == nullptr) return false;
  // Load hands out a const picture, so the writable one is taken from the cache, where the
  // successful call above has put it.
  SkinImage& image = *images[size_t(number)];
  // Index 100 gets the colour itself. Index 50 lies 250 below it and index 150 lies 250 above,
  // which the clamp turns into almost black and almost white.
  for (int i = 0; i <= kTintSteps; ++i) image.info.palette[size_t(kFirstTint + i)] = Shifted(colour, 5 * i - 250);
  return true;
}

void SkinImageStrip::DrawPart(HDC dc, const SkinImage& image, int x, int y, int width, int height, int sourceX,
                              int sourceY, int sourceWidth, int sourceHeight) {
  // Callers may pass a middle part that has shrunk to nothing or below; it is skipped here, and
  // StretchDIBits would take a negative size as a request to mirror.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return;
  // A one-pixel column or row repeated: its pixels are built once and set in one call.
  const bool column = sourceWidth == 1 && width > 1 && sourceHeight == height;
  const bool row = sourceHeight == 1 && height > 1 && sourceWidth == width;
  if (column || row) {
    SkinImage repeated;
    repeated.info = image.info;
    repeated.info.header.biWidth = width;
    repeated.info.header.biHeight = height;
    // Zero is allowed for uncompressed bitmaps; the copied figure would describe the source's
    // size.
    repeated.info.header.biSizeImage = 0;
    repeated.rows.assign(repeated.RowBytes() * size_t(height), 0);
    for (int ty = 0; ty < height; ++ty) {
      for (int tx = 0; tx < width; ++tx) {
        const uint8_t index = image.At(column ? sourceX : sourceX + tx, row ? sourceY : sourceY + ty);
        // At counts rows from the top while storage starts at the bottom: with a height of 10, row
        // 0 is stored as row 9.
        repeated.rows[repeated.RowBytes() * size_t(height - 1 - ty) + size_t(tx)] = index;
      }
    }
    StretchDIBits(dc, x, y, width, height, 0, 0, width, height, repeated.rows.data(), repeated.Bitmap(), DIB_RGB_COLORS,
                  SRCCOPY);
    return;
  }
  // The rows are bottom-up: the source rectangle is counted from the lowest row.
  const int fromBottom = image.Height() - sourceY - sourceHeight;
  // In a picture 20 rows high, the 5 rows from row 2 down start 20 - 2 - 5 = 13 rows above the
  // bottom.
  StretchDIBits(dc, x, y, width, height, sourceX, fromBottom, sourceWidth, sourceHeight, image.rows.data(),
                image.Bitmap(), DIB_RGB_COLORS, SRCCOPY);
}

void SkinImageStrip::Draw(HDC dc, int x, int y, int right, int bottom, int number) {
  const SkinImage* image = Load(number);
  if (image == nullptr) return;
  const int width = right == -1 ? image->Width() : right - x;
  const int height = bottom == -1 ? image->Height() : bottom - y;
  // COLORONCOLOR drops surplus pixels instead of merging them, which would mix colours. The mode
  // belongs to the caller's DC, so it is put back afterwards; 0 means that it could not be set.
  const int before = SetStretchBltMode(dc, COLORONCOLOR);
  DrawPart(dc, *image, x, y, width, height, 0, 0, image->Width(), image->Height());
  if (before != 0) SetStretchBltMode(dc, before);
}

void SkinImageStrip::MakeRegion(int number, int width, HRGN region) {
  const SkinImage* image = Load(number);
  // The region must already exist, because CombineRgn writes into it and does not create one.
  if (image == nullptr || region == nullptr) return;
  const int stretch = StretchOf(number, width);
  std::vector<RECT> runs;
  for (int y = 0; y < image->Height(); ++y) {
    for (int x = 0; x < image->Width();) {
      if (IsBackground(image->At(x, y))) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < image->Width() && !IsBackground(image->At(x, y))) ++x;
      // Only the right end moves. For picture 41 in a control 100 wide, a run over columns 0 to 16
      // ends at 17 + 83 = 100, the control's edge.
      runs.push_back({start, y, x + stretch, y + 1});
    }
  }
  const HRGN shape = RegionOfRuns(runs);
  // The shape is added to whatever the region holds already, so a caller wanting just this picture
  // has to start with an empty one.
  CombineRgn(region, region, shape, RGN_OR);
  DeleteObject(shape);
}

void SkinImageStrip::DrawSliced(HDC dc, int x, int y, int number, int width, int height, const SkinTextLayout* text) {
  const SkinImage* image = Load(number);
  const std::optional<Slices> slices = SlicesOf(number);
  if (image == nullptr || !slices) return;
  // Keeps the middle at least one pixel wide, so the two ends cannot overlap.
  width = std::max(width, slices->smallest);
  const int rows = image->Height();
  const int middle = width - slices->left - slices->right;
  const auto slice = [&](HDC target, int left, int top) {
    DrawPart(target, *image, left, top, slices->left, rows, 0, 0, slices->left, rows);
    // The middle repeats the single column next to the left end. Picture 41 at width 100 is drawn
    // as 8 + 84 + 8.
    DrawPart(target, *image, left + slices->left, top, middle, rows, slices->left, 0, 1, rows);
    // Counted from the picture's right edge, so whatever lies between the repeated column and the
    // right end is not used.
    DrawPart(target, *image, left + slices->left + middle, top, slices->right, rows, image->Width() - slices->right, 0,
             slices->right, rows);
  };
  if (text == nullptr) {
    slice(dc, x, y);
    return;
  }
  Composition composed(dc, width, std::max(height, rows));
  if (!composed.Ready()) return;
  slice(composed.dc(), 0, 0);
  // The caption's rectangle is measured from the corner of the composition, not from x and y in
  // the target.
  DrawText(text->window, composed.dc(), text->weight, text->rect, text->text, text->colour, text->flags);
  composed.CopyTo(dc, x, y);
}

void SkinImageStrip::DrawWithText(HDC dc, int number, const SkinTextLayout& text) {
  const SkinImage* image = Load(number);
  if (image == nullptr) return;
  Composition composed(dc, image->Width(), image->Height());
  if (!composed.Ready()) return;
  DrawPart(composed.dc(), *image, 0, 0, image->Width(), image->Height(), 0, 0, image->Width(), image->Height());
  DrawText(text.window, composed.dc(), text.weight, text.rect, text.text, text.colour, text.flags);
  // The picture goes to the DC's origin; placing it elsewhere is up to the caller's choice of DC.
  composed.CopyTo(dc, 0, 0);
}

void SkinImageStrip::DrawText(HWND window, HDC dc, int weight, const RECT& rect, const std::string& text,
                              std::optional<COLORREF> colour, UINT flags) {
  SetBkMode(dc, TRANSPARENT);
  const HFONT font = FontOfWindow(window);
  HFONT used = font;
  HFONT made = nullptr;
  if (weight != 0) {
    LOGFONTA described = Describe(font);
    if (described.lfWeight != weight) {
      described.lfWeight += weight;
      made = CreateFontIndirectA(&described);
      if (made != nullptr) used = made;
    }
  }
  const HGDIOBJ before = SelectObject(dc, used);
  // An explicit colour also holds for a disabled window; the grey is picked only when none was
  // given.
  if (!colour) colour = GetSysColor(IsWindowEnabled(window) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  SetTextColor(dc, *colour);
  std::string shown = text;
  const auto uiState = static_cast<WORD>(SendMessageA(window, WM_QUERYUISTATE, 0, 0));
  // While the window hides its keyboard cues, the first ampersand is removed so that no letter is
  // underlined: "&Apply" is drawn as "Apply".
  if ((uiState & UISF_HIDEACCEL) != 0) {
    if (const size_t at = shown.find('&'); at != std::string::npos) shown.erase(at, 1);
  }
  // The API takes a rectangle it may write to, so it gets a copy.
  RECT area = rect;
  ::DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &area, flags | DT_SINGLELINE);
  // The window's font has to come out of the DC before the font made here can be deleted. The
  // window's own font is not ours to delete.
  if (before != nullptr) SelectObject(dc, before);
  if (made != nullptr) DeleteObject(made);
}

HRGN SkinImageStrip::InsetRegion(HRGN region, int left, int right, int top, int bottom) {
  RECT box{};
  if (GetRgnBox(region, &box) == ERROR) return nullptr;
  const int width = box.right - box.left, height = box.bottom - box.top;
  // An empty region has no cells; the mask still gets one byte, the loops do nothing and the
  // result is an empty region.
  const size_t cells = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
  const std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[std::max<size_t>(cells, 1)]());
  if (!mask) return nullptr;
  const auto at = [&](int x, int y) -> uint8_t& { return mask[size_t(y) * size_t(width) + size_t(x)]; };
  for (int y = 0; y < height; ++y) {
    // The mask starts at the corner of the region's box, so box.left and box.top are added here
    // and again when the runs are collected.
    for (int x = 0; x < width; ++x) at(x, y) = PtInRegion(region, box.left + x, box.top + y) ? 1 : 0;
  }
  // Each run of set pixels loses its first and last pixels: along the rows, then down the columns.
  const auto trim = [&](int lines, int length, auto&& cell, int fromStart, int fromEnd) {
    for (int line = 0; line < lines; ++line) {
      for (int i = 0; i < length;) {
        if (!cell(line, i)) {
          ++i;
          continue;
        }
        const int start = i;
        while (i < length && cell(line, i)) ++i;
        // A run from 10 to 19 with 2 off the start and 3 off the end keeps 12 to 16. The min and
        // max hold both loops inside the run, so one too short for the trimming vanishes without
        // touching its neighbours.
        for (int k = start; k < std::min(i, start + fromStart); ++k) cell(line, k) = 0;
        for (int k = std::max(start, i - fromEnd); k < i; ++k) cell(line, k) = 0;
      }
    }
  };
  trim(
      height, width, [&](int y, int x) -> uint8_t& { return at(x, y); }, left, right);
  // Works on what the row pass left, so a column's runs may already be shorter than in the region;
  // swapping the passes can change the result.
  trim(
      width, height, [&](int x, int y) -> uint8_t& { return at(x, y); }, top, bottom);

  std::vector<RECT> runs;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      if (!at(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && at(x, y)) ++x;
      runs.push_back({box.left + start, box.top + y, box.left + x, box.top + y + 1});
    }
  }
  return RegionOfRuns(runs);
}

// ---- The group box ----

int SkinFontHeight(HWND window) {
  const LONG height = Describe(FontOfWindow(window)).lfHeight;
  // Windows gives a negative lfHeight for a character height and a positive one for a cell height;
  // the sign is dropped.
  return height < 0 ? -height : height;
}

RECT SkinGroupCaptionRect(const RECT& client, int fontHeight) {
  // With the client's top at 0, a font height of 8 gives a bottom of 16, and 13 gives 19. Since
  // the top is at 6, the caption is at least 10 pixels high.
  const LONG bottom = fontHeight < 11 ? client.top + 16 : client.top + fontHeight + 6;
  return {client.left + 9, client.top + 6, client.right - 18, bottom};
}

bool SkinGroupBoxPainter::Attach(HWND control, SkinImageStrip& skin) {
  if (control == nullptr) return false;
  // Gives an earlier window its procedure back before the fields are overwritten.
  Detach();
  window = control;
  strip = &skin;
  // Set before the procedure, which looks the painter up from its first message on. The window
  // keeps this address, so the painter must stay where it is while attached.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SkinGroupBoxPainter::Procedure)));
  return true;
}

void SkinGroupBoxPainter::Detach() {
  if (window == nullptr) return;
  // The window may have been destroyed before the painter; then there is nothing to restore and
  // only the fields are cleared.
  if (IsWindow(window)) {
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
  }
  window = nullptr;
  previous = nullptr;
}

LRESULT CALLBACK SkinGroupBoxPainter::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* painter = reinterpret_cast<SkinGroupBoxPainter*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (painter == nullptr || painter->window != window) return DefWindowProcA(window, message, wParam, lParam);
  switch (message) {
    // Claims the erasing as done, so what lies behind the frame is left in place.
    case WM_ERASEBKGND: return TRUE;
    case WM_UPDATEUISTATE:
      // The keyboard cues may have changed, and with them the underline in the caption.
      InvalidateRect(window, nullptr, TRUE);
      return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHANGEUISTATE:
    case WM_QUERYUISTATE: return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT: painter->Paint(); return 0;
    default: return CallWindowProcA(painter->previous, window, message, wParam, lParam);
  }
}

void SkinGroupBoxPainter::Paint() {
  PAINTSTRUCT paint{};
  const HDC dc = BeginPaint(window, &paint);
  if (dc == nullptr) return;
  RECT client{};
  GetClientRect(window, &client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // Tinted at each paint, which picks up the current face colour. Success also means the picture
  // is loaded, so the pointer from Load below can be used unchecked.
  if (strip->Tint(image, face)) {
    const SkinImage& frame = *strip->Load(image);
    constexpr int kCorner = 9, kBottomRows = 5;
    const int w = frame.Width(), h = frame.Height();
    const int width = client.right - client.left, height = client.bottom - client.top;
    // A window 100 wide leaves 82 between the corners; one narrower than 18 gives a negative
    // figure, for which DrawPart draws nothing.
    const int inner = width - 2 * kCorner, tall = height - 2 * kCorner;
    const int left = client.left, top = client.top, right = client.right - kCorner, lowest = client.bottom - kCorner;
    // Corners as they are; edges from the middle column or row of the picture's edges; the inside stays undrawn.
    strip->DrawPart(dc, frame, left, top, kCorner, kCorner, 0, 0, kCorner, kCorner);
    strip->DrawPart(dc, frame, right, top, kCorner, kCorner, w - kCorner, 0, kCorner, kCorner);
    strip->DrawPart(dc, frame, left, lowest, kCorner, kCorner, 0, h - kCorner, kCorner, kCorner);
    strip->DrawPart(dc, frame, right, lowest, kCorner, kCorner, w - kCorner, h - kCorner, kCorner, kCorner);
    strip->DrawPart(dc, frame, left + kCorner, top, inner, kCorner, w / 2, 0, 1, kCorner);
    strip->DrawPart(dc, frame, left, top + kCorner, kCorner, tall, 0, h / 2, kCorner, 1);
    strip->DrawPart(dc, frame, right, top + kCorner, kCorner, tall, w - kCorner, h / 2, kCorner, 1);
    // Only the lowest 5 rows are drawn here, against 9 for the corners, so this edge starts 4
    // pixels lower than they do.
    strip->DrawPart(dc, frame, left + kCorner, client.bottom - kBottomRows, inner, kBottomRows, w / 2, h - kBottomRows,
                    1, kBottomRows);
  }
  char text[257] = {};
  GetWindowTextA(window, text, sizeof text);
  if (text[0] != '\0') {
    const RECT caption = SkinGroupCaptionRect(client, SkinFontHeight(window));
    const HBRUSH brush = CreateSolidBrush(face);
    // The caption is drawn without a background of its own, so the part of the top edge behind it
    // is painted over first.
    FillRect(dc, &caption, brush);
    DeleteObject(brush);
    SkinImageStrip::DrawText(window, dc, FW_BOLD, caption, text, std::nullopt, DT_BOTTOM);
  }
  EndPaint(window, &paint);
}

}  // namespace zrv::page
