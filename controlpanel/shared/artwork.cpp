#include "controlpanel/shared/artwork.h"

#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "controlpanel/shared/banner.h"

namespace zrv::page {
namespace {

constexpr int kBannerWidth = 385;
constexpr int kBannerHeight = 386;
constexpr int kLogoWidth = 96;
constexpr int kLogoHeight = 28;

// A packed bitmap's header and colour table, with its rows kept beside it.
struct Picture {
  struct Info {
    BITMAPINFOHEADER header;
    std::array<RGBQUAD, 16> colours;
  } info;
  std::vector<uint8_t> rows;

  Picture(int width, int height, int depth, const std::array<RGBQUAD, 16>& table) {
    const size_t rowBytes = (size_t(width) * depth + 31) / 32 * 4;
    info.header = {sizeof(BITMAPINFOHEADER),
                   width,
                   height,
                   1,
                   static_cast<WORD>(depth),
                   BI_RGB,
                   static_cast<DWORD>(rowBytes * height),
                   0,
                   0,
                   0,
                   0};
    info.colours = table;
    rows.assign(rowBytes * height, 0);
  }

  // y counts from the top.
  void Set(int x, int y, unsigned index) {
    const int depth = info.header.biBitCount;
    const size_t rowBytes = (size_t(info.header.biWidth) * depth + 31) / 32 * 4;
    uint8_t& byte = rows[rowBytes * size_t(info.header.biHeight - 1 - y) + size_t(x) * depth / 8];
    const int shift = 8 - depth - (x * depth) % 8;
    byte = static_cast<uint8_t>((byte & ~(((1 << depth) - 1) << shift)) | (index << shift));
  }
};

constexpr RGBQUAD Grey(uint8_t v) { return {v, v, v, 0}; }
constexpr RGBQUAD Colour(uint8_t r, uint8_t g, uint8_t b) { return {b, g, r, 0}; }

// Greys 0-7 take the user's colours; 8-15 are the edition's own.
std::array<RGBQUAD, 16> BannerColours(bool partner) {
  std::array<RGBQUAD, 16> table{Grey(255), Grey(232), Grey(216), Grey(204), Grey(192), Grey(176), Grey(128), Grey(64)};
  for (int i = 0; i < 8; ++i) {
    const auto step = static_cast<uint8_t>(24 * i);
    table[size_t(8 + i)] = partner ? Colour(10, uint8_t(70 + step), uint8_t(60 + step / 2))
                                   : Colour(uint8_t(10 + step / 3), uint8_t(36 + step / 2), uint8_t(96 + step * 2 / 3));
  }
  return table;
}

// A band of the edition's colour across the top that fades to the right, a thin rule under it, and the page's face
// below, even to the bottom, so that no edge of the picture looks like a frame of the page.
Picture MakeBanner(bool partner) {
  Picture picture(kBannerWidth, kBannerHeight, 4, BannerColours(partner));
  constexpr int kBand = 34;
  for (int y = 0; y < kBannerHeight; ++y) {
    for (int x = 0; x < kBannerWidth; ++x) {
      unsigned index;
      if (y < kBand) {
        index = 8 + unsigned(x * 8 / kBannerWidth);
      } else if (y < kBand + 2) {
        index = 6;
      } else {
        index = 4;
      }
      picture.Set(x, y, index);
    }
  }
  return picture;
}

// The logo: a rounded bar in the edition's colours; its mask is white outside the bar.
bool InBar(int x, int y) {
  constexpr int kRadius = 8;
  const int dx = x < kRadius ? kRadius - x : x >= kLogoWidth - kRadius ? x - (kLogoWidth - kRadius - 1) : 0;
  const int dy = y < kRadius ? kRadius - y : y >= kLogoHeight - kRadius ? y - (kLogoHeight - kRadius - 1) : 0;
  return dx * dx + dy * dy <= kRadius * kRadius;
}

Picture MakeLogo(bool partner, bool mask) {
  std::array<RGBQUAD, 16> table = BannerColours(partner);
  if (mask) table = {Grey(0), Grey(255)};
  Picture picture(kLogoWidth, kLogoHeight, mask ? 1 : 4, table);
  for (int y = 0; y < kLogoHeight; ++y) {
    for (int x = 0; x < kLogoWidth; ++x) {
      const bool inside = InBar(x, y);
      // The mask is black where the logo shows; the logo is black where the mask keeps the background.
      picture.Set(x, y, mask ? (inside ? 0 : 1) : (inside ? 8 + unsigned(y * 8 / kLogoHeight) : 7));
    }
  }
  if (!mask) picture.info.colours[7] = Grey(0);
  return picture;
}

const Picture& PictureOf(Artwork artwork) {
  static const std::array<Picture, 6> pictures = {MakeBanner(false),     MakeBanner(true),      MakeLogo(false, false),
                                                  MakeLogo(false, true), MakeLogo(true, false), MakeLogo(true, true)};
  return pictures[static_cast<size_t>(artwork)];
}

}  // namespace

ResourceBitmap ArtworkBitmap(Artwork artwork, WORD id) {
  const Picture& picture = PictureOf(artwork);
  return {id, reinterpret_cast<const BITMAPINFO*>(&picture.info), picture.rows.data()};
}

const ResourceTable* BannerResourceTable() {
  static const ResourceBitmap bitmaps[] = {
      ArtworkBitmap(Artwork::kBanner, PageBanner::kBitmap),
      ArtworkBitmap(Artwork::kPartnerBanner, PageBanner::kPartnerBitmap),
  };
  static const ResourceTable table = {nullptr, 0, nullptr, 0, bitmaps, std::size(bitmaps), nullptr, 0};
  return &table;
}

}  // namespace zrv::page
