// The multiscreen page in English, with its three pictures: the desktop on a display, the desktop extended onto
// the second display, and a second display that shows nothing.
#include <windows.h>

#include <commctrl.h>
#include <restable.h>

#include <array>
#include <iterator>
#include <vector>

namespace {

constexpr int kWidth = 166, kHeight = 153;
// Rows of a bitmap are padded to a multiple of four bytes: 166 pixels take 664 bits or 83 bytes,
// and (664 + 31) / 32 * 4 gives 84.
constexpr size_t kRowBytes = (kWidth * 4 + 31) / 32 * 4;

// The values are indices into the colour table in MakePicture, so both must keep the same order.
enum Colour : uint8_t { kTransparent, kCase, kDark, kDesktop, kWindow, kTitle, kBlank, kStand };

struct Picture {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 16> colours;
  } info;
  std::vector<uint8_t> rows;
};

enum class Screen { kDesktop, kExtended, kOff };

// A monitor seen from the front: a case around the screen and a stand below it.
Picture MakePicture(Screen screen) {
  Picture picture{};
  picture.info.header = {sizeof(BITMAPINFOHEADER),   kWidth, kHeight, 1, 4, BI_RGB,
                         DWORD(kRowBytes * kHeight), 0,      0,       0, 0};
  // Blue comes first in an RGBQUAD, so entry 0, used for kTransparent, is a full yellow. No other
  // entry has that colour, so it can be told from the rest of the picture.
  picture.info.colours = {RGBQUAD{0, 255, 255, 0}, RGBQUAD{200, 200, 200, 0}, RGBQUAD{60, 60, 60, 0},
                          RGBQUAD{128, 96, 0, 0},  RGBQUAD{240, 240, 240, 0}, RGBQUAD{128, 0, 0, 0},
                          RGBQUAD{32, 32, 32, 0},  RGBQUAD{150, 150, 150, 0}};
  picture.rows.assign(kRowBytes * kHeight, 0);
  // Chooses a pixel's colour from the outside inwards; the first test that matches wins, so the
  // order counts. The case covers x 4 to 161 and y 4 to 117, the screen x 12 to 153 and y 12 to
  // 107.
  const auto colourAt = [&](int x, int y) -> Colour {
    if (y >= 118)
      return (y < 128 && x >= 70 && x < 96) || (y >= 128 && y < 138 && x >= 40 && x < 126) ? kStand : kTransparent;
    if (x < 4 || x >= kWidth - 4 || y < 4) return kTransparent;
    if (x < 12 || x >= kWidth - 12 || y < 12 || y >= 108) return kCase;
    if (screen == Screen::kOff) return kBlank;
    // A window: on the first display at its left, on the extended desktop continuing from the other display.
    const int left = screen == Screen::kExtended ? 12 : 40, right = screen == Screen::kExtended ? 80 : 120;
    // On the extended desktop the window starts at 12, the very edge of the screen, and so looks
    // cut off there. Its top ten rows are the title bar.
    if (x >= left && x < right && y >= 30 && y < 90) return y < 40 ? kTitle : kWindow;
    return kDesktop;
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Stored bottom row first, with the even pixel in the high half of the byte: y = 0 starts at
      // byte 84 * 152 = 12768.
      uint8_t& byte = picture.rows[kRowBytes * size_t(kHeight - 1 - y) + size_t(x) / 2];
      const uint8_t index = colourAt(x, y);
      byte = static_cast<uint8_t>(x % 2 == 0 ? (byte & 0x0F) | index << 4 : (byte & 0xF0) | index);
    }
  }
  return picture;
}

// The pictures are kept for the life of the module, so pointers into their rows stay valid.
const std::array<Picture, 3>& Pictures() {
  static const std::array<Picture, 3> pictures = {MakePicture(Screen::kDesktop), MakePicture(Screen::kExtended),
                                                  MakePicture(Screen::kOff)};
  return pictures;
}

constexpr ResourceControl kControls[] = {
    {WC_TABCONTROLA, "", 1029, 0, 8, 44, 344, 280},
    {WC_BUTTONA, "Show the desktop on both displays", 1064, BS_AUTOCHECKBOX | WS_TABSTOP, 20, 64, 300, 14},
};

constexpr ResourceDialog kDialogs[] = {
    {168, "Multiscreen", WS_CHILD, 360, 330, kControls, std::size(kControls)},
};

constexpr ResourceString kStrings[] = {
    {8, "zrvmscr.hlp"},
};

constexpr WORD kIcons[] = {130, 131};

}  // namespace

extern "C" __attribute__((visibility("default"))) const ResourceTable* ResourceLibraryTable() {
  static const std::array<ResourceBitmap, 3> bitmaps = [] {
    std::array<ResourceBitmap, 3> made{};
    for (size_t i = 0; i < made.size(); ++i) {
      // Numbers follow the order in Pictures(): 165 is the desktop, 166 the extended desktop and
      // 167 the blank screen. Reordering that array would change which picture a number names.
      made[i] = {static_cast<WORD>(165 + i), reinterpret_cast<const BITMAPINFO*>(&Pictures()[i].info),
                 Pictures()[i].rows.data()};
    }
    return made;
  }();
  static const ResourceTable table = {kDialogs,       std::size(kDialogs), kStrings, std::size(kStrings),
                                      bitmaps.data(), bitmaps.size(),      kIcons,   std::size(kIcons)};
  return &table;
}
