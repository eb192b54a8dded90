#include "maxplugin/logo.h"

#include <array>
#include <cstdint>

namespace zrv::max {

namespace {

// Sixteen colours, 4 bits a pixel: the ground, the rule between tiles, and eight shades of the tiles themselves.
constexpr int kBits = 4;
constexpr int kRowBytes = (kLogoSize * kBits + 31) / 32 * 4;
constexpr uint8_t kGround = 0, kRule = 1, kFirstShade = 2, kShades = 8;

constexpr RGBQUAD Colour(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

struct Picture {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 16> colours;
  } info{};
  std::array<uint8_t, kRowBytes * kLogoSize> rows{};

  // y counts from the top; the rows are kept bottom-up.
  void Set(int x, int y, uint8_t index) {
    uint8_t& byte = rows[static_cast<size_t>(kRowBytes * (kLogoSize - 1 - y) + x / 2)];
    byte =
        (x % 2) == 0 ? static_cast<uint8_t>((byte & 0x0F) | (index << 4)) : static_cast<uint8_t>((byte & 0xF0) | index);
  }
};

// A field of diamond tiles, lighter towards the top left, each set off from its neighbours by a pale rule, on a dark
// ground.
Picture MakeLogo() {
  Picture picture;
  picture.info.header = {sizeof(BITMAPINFOHEADER), kLogoSize, kLogoSize, 1,  kBits, BI_RGB,
                         kRowBytes * kLogoSize,    0,         0,         16, 0};
  picture.info.colours[kGround] = Colour(18, 24, 48);
  picture.info.colours[kRule] = Colour(224, 232, 240);
  for (uint8_t shade = 0; shade < kShades; ++shade) {
    picture.info.colours[kFirstShade + shade] =
        Colour(static_cast<uint8_t>(20 + 12 * shade), static_cast<uint8_t>(70 + 20 * shade),
               static_cast<uint8_t>(120 + 16 * shade));
  }
  constexpr int kTile = 8;    // Half the diagonal of a diamond.
  constexpr int kMargin = 6;  // Ground around the field.
  for (int y = 0; y < kLogoSize; ++y) {
    for (int x = 0; x < kLogoSize; ++x) {
      const bool field = x >= kMargin && x < kLogoSize - kMargin && y >= kMargin && y < kLogoSize - kMargin;
      uint8_t index = kGround;
      if (field) {
        // Diamonds are squares turned by 45 degrees: u and v run along their sides.
        const int u = x + y, v = x - y + kLogoSize;
        const bool rule = u % (2 * kTile) == 0 || v % (2 * kTile) == 0;
        const int shade = (kShades - 1) - (u / (2 * kTile)) * (kShades - 1) / (2 * kLogoSize / (2 * kTile));
        index = rule ? kRule : static_cast<uint8_t>(kFirstShade + shade);
      }
      picture.Set(x, y, index);
    }
  }
  return picture;
}

}  // namespace

ResourceBitmap LogoBitmap() {
  static const Picture picture = MakeLogo();
  return {0, reinterpret_cast<const BITMAPINFO*>(&picture.info), picture.rows.data(), kLogoName};
}

}  // namespace zrv::max
