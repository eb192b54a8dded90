// zrvpcfg's own pictures: the banner's two and the skin's seven, drawn here in the skin's palette conventions (shades
// of the button face at 200-224, a ramp of the control's colour at 50-150 with the colour itself at 100).
#include "controlpanel/config/skin_artwork.h"

#include <array>
#include <cmath>
#include <iterator>
#include <vector>

#include "controlpanel/shared/artwork.h"
#include "controlpanel/shared/banner.h"

namespace zrv::page {
namespace {

constexpr uint8_t kOutside = 217;  // The button face itself.
constexpr uint8_t kTint = 100;     // The control's colour.

struct SkinPicture {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 256> palette;
  } info;
  std::vector<uint8_t> rows;
  int width, height;

  SkinPicture(int w, int h) : width(w), height(h) {
    const size_t rowBytes = (size_t(w) + 3) / 4 * 4;
    info.header = {sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, static_cast<DWORD>(rowBytes * h), 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info.palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), 0};
    rows.assign(rowBytes * size_t(h), kOutside);
  }
  // y counts from the top.
  void Set(int x, int y, uint8_t index) {
    rows[(size_t(width) + 3) / 4 * 4 * size_t(height - 1 - y) + size_t(x)] = index;
  }
  ResourceBitmap As(WORD id) const { return {id, reinterpret_cast<const BITMAPINFO*>(&info), rows.data()}; }
};

uint8_t Ramp(int offset) { return static_cast<uint8_t>(kTint + offset); }

// A round button: a dark ring and a face that is lighter at the top, or at the bottom when pressed.
SkinPicture RoundButton(bool pressed) {
  constexpr int kSize = 39;
  SkinPicture picture(kSize, kSize);
  const double centre = (kSize - 1) / 2.0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double distance = std::hypot(x - centre, y - centre);
      if (distance > centre) continue;
      const int shade = (kSize / 2 - y) * 30 / kSize;
      picture.Set(x, y, distance > centre - 2 ? Ramp(-40) : Ramp(pressed ? -shade : shade));
    }
  }
  return picture;
}

// A square box with a frame; the ticked one holds a check mark.
SkinPicture CheckBox(bool ticked) {
  constexpr int kSize = 22;
  SkinPicture picture(kSize, kSize);
  for (int y = 2; y < kSize - 2; ++y) {
    for (int x = 2; x < kSize - 2; ++x) {
      const bool frame = x < 4 || y < 4 || x >= kSize - 4 || y >= kSize - 4;
      picture.Set(x, y, frame ? Ramp(0) : Ramp(45));
    }
  }
  if (ticked) {
    for (int i = 0; i < 5; ++i) {
      for (int thick = 0; thick < 2; ++thick) picture.Set(6 + i, 10 + i + thick, Ramp(-50));
    }
    for (int i = 0; i < 7; ++i) {
      for (int thick = 0; thick < 2; ++thick) picture.Set(10 + i, 14 - i * 8 / 7 + thick - 1, Ramp(-50));
    }
  }
  return picture;
}

// A push button with rounded corners, cut into two caps and a middle column by the painter.
SkinPicture PushButton(bool pressed) {
  constexpr int kWidth = 17, kHeight = 23;
  SkinPicture picture(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int dx = x < 2 ? 2 - x : x > kWidth - 3 ? x - (kWidth - 3) : 0;
      const int dy = y < 2 ? 2 - y : y > kHeight - 3 ? y - (kHeight - 3) : 0;
      if (dx + dy > 2) continue;
      const bool edge = x == 0 || y == 0 || x == kWidth - 1 || y == kHeight - 1 || dx + dy == 2;
      const int shade = (kHeight / 2 - y) * 2;
      picture.Set(x, y, edge ? Ramp(-45) : Ramp(pressed ? -shade - 10 : shade + 10));
    }
  }
  return picture;
}

// The group box's frame: a rounded line of the face's shades, inside and outside the face itself.
SkinPicture GroupFrame() {
  constexpr int kSize = 19;
  SkinPicture picture(kSize, kSize);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int dx = x < 4 ? 4 - x : x > kSize - 5 ? x - (kSize - 5) : 0;
      const int dy = y < 4 ? 4 - y : y > kSize - 5 ? y - (kSize - 5) : 0;
      const int ring = dx * dx + dy * dy;
      const bool line =
          (dx > 0 || dy > 0) ? (ring >= 9 && ring <= 16) : (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1);
      if (line) picture.Set(x, y, 205);  // Well below the face.
    }
  }
  return picture;
}

}  // namespace

const ResourceTable* ConfigResourceTable() {
  static const std::array<SkinPicture, 7> pictures = {RoundButton(false), RoundButton(true), CheckBox(false),
                                                      CheckBox(true),     PushButton(false), PushButton(true),
                                                      GroupFrame()};
  static const ResourceBitmap bitmaps[] = {
      ArtworkBitmap(Artwork::kBanner, PageBanner::kBitmap),
      ArtworkBitmap(Artwork::kPartnerBanner, PageBanner::kPartnerBitmap),
      pictures[0].As(139),
      pictures[1].As(140),
      pictures[2].As(141),
      pictures[3].As(142),
      pictures[4].As(143),
      pictures[5].As(144),
      pictures[6].As(145),
  };
  static const ResourceTable table = {nullptr, 0, nullptr, 0, bitmaps, std::size(bitmaps), nullptr, 0};
  return &table;
}

}  // namespace zrv::page
