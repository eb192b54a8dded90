#include "platform/adapter/engine/g4/textures.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/adapter/engine/g4/registers.h"

namespace sim::g4 {
namespace {

constexpr uint32_t kPipes = 4;
constexpr uint32_t kPixelsPerTile = 64;
constexpr uint32_t kTileRows = 32;  // A tiled surface's rows come in runs of this many.
constexpr uint32_t kPitchUnit = 32;

uint32_t Bits(uint32_t word, uint32_t low, uint32_t width) { return word >> low & ((1ull << width) - 1); }

// The byte of pixel (x, y) within the interleave of tiles, for a pitch in pixels and tiles of `tileBytes`.
uint32_t TileOffset(uint32_t x, uint32_t y, uint32_t pitch, uint32_t tileBytes) {
  const uint32_t d = ((y >> 1 & 3) << 3 | (x & 7)) * tileBytes / kPixelsPerTile;
  return ((pitch >> 5) * (y >> 5) + (x >> 5)) * tileBytes * 8 / kPipes +
         ((((x / 8) & 3) / kPipes) << 1 | (y >> 3 & 1)) * tileBytes + ((y & 1) | (d >> 4) << 1) * 16 + (d & 15);
}

// The components of an element of a data format, x first; false for a format that the engine does not read.
bool Components(uint32_t format, std::span<const uint8_t> element, std::array<float, 4>& out) {
  uint32_t word = 0;
  std::memcpy(&word, element.data(), std::min<size_t>(element.size(), 4));
  const auto unorm = [&](uint32_t low, uint32_t width) {
    return static_cast<float>(Bits(word, low, width)) / static_cast<float>((1ull << width) - 1);
  };
  out = {0, 0, 0, 1};
  switch (format) {
    // An element of one or two bytes repeats its last byte in the components it lacks, so that a fetch constant can
    // take alpha from w whatever the element's size.
    case format::k8: out.fill(unorm(0, 8)); return true;
    case format::k88: out = {unorm(0, 8), unorm(8, 8), unorm(8, 8), unorm(8, 8)}; return true;
    case format::k565: out = {unorm(0, 5), unorm(5, 6), unorm(11, 5), 1}; return true;
    case format::k1555: out = {unorm(0, 5), unorm(5, 5), unorm(10, 5), unorm(15, 1)}; return true;
    case format::k4444: out = {unorm(0, 4), unorm(4, 4), unorm(8, 4), unorm(12, 4)}; return true;
    case format::k8888: out = {unorm(0, 8), unorm(8, 8), unorm(16, 8), unorm(24, 8)}; return true;
    case format::k32Float:
    case format::k3232Float:
    case format::k32323232Float: {
      const size_t count = format == format::k32Float ? 1 : format == format::k3232Float ? 2 : 4;
      for (size_t i = 0; i < count; ++i) std::memcpy(&out[i], element.data() + 4 * i, 4);
      return true;
    }
    default: return false;
  }
}

uint32_t ElementBytes(uint32_t format) {
  switch (format) {
    case format::k8: return 1;
    case format::k88:
    case format::k565:
    case format::k1555:
    case format::k4444: return 2;
    case format::k8888:
    case format::k32Float: return 4;
    case format::k3232Float: return 8;
    case format::k32323232Float: return 16;
    default: return 0;
  }
}

// The wrap codes of a texture constant; 4, which clamps half into the border, has no place in the sampler.
texture::Wrap WrapOfCode(uint32_t code, bool& unknown) {
  switch (code) {
    case 0: return texture::Wrap::kRepeat;
    case 1: return texture::Wrap::kMirroredRepeat;
    case 2: return texture::Wrap::kClampToEdge;
    case 3: return texture::Wrap::kMirrorClampToEdge;
    case 5: return texture::Wrap::kMirrorClampToBorder;
    case 6: return texture::Wrap::kClampToBorder;
    default: unknown = true; return texture::Wrap::kClampToEdge;
  }
}

// A tiled texture whose shorter side is at most this many texels has its base level in the mip tail, this many texels
// along its longer side (down the rows when it is wider than it is high, else across them).
constexpr uint32_t kTailSide = 16;

uint32_t TailAcrossPlace(const Surface& surface, uint32_t x, uint32_t y) {
  return TiledPlace(surface, x + kTailSide, y);
}
uint32_t TailDownPlace(const Surface& surface, uint32_t x, uint32_t y) { return TiledPlace(surface, x, y + kTailSide); }

}  // namespace

uint32_t TiledPlace(const Surface& surface, uint32_t x, uint32_t y) {
  const uint32_t tileBytes = surface.bytesPerPixel * kPixelsPerTile;
  const uint32_t pitch = surface.bytesPerPixel != 0 ? surface.pitch / surface.bytesPerPixel : 0;
  const uint32_t c = TileOffset(x, y, pitch, tileBytes);
  const uint32_t f = (x >> 3) + ((y >> 3 & 1) != 0 ? kPipes >> 1 : 0);
  return (kPipes * ((c >> 6) % (32 / kPipes)) + (y >> 4 & 1) * 32 + f % kPipes) * 64 + (c * kPipes * 2 & ~0xFFFu) +
         c % 64;
}

std::optional<texture::Sampler> SamplerOf(const Chip& chip, const FetchConstant& constant, bool& unknown) {
  const uint32_t d0 = constant[0], d1 = constant[1], d2 = constant[2], d3 = constant[3];
  const uint32_t format = Bits(d1, 0, 6);
  const uint32_t bytes = ElementBytes(format);
  const uint32_t width = Bits(d2, 0, 13), height = Bits(d2, 16, 14);
  if (bytes == 0 || width == 0 || height == 0) {
    unknown = true;
    return std::nullopt;
  }
  const bool tiled = Bits(d0, 31, 1) != 0;
  const bool inTail = tiled && std::min(width, height) <= kTailSide;
  const bool tailDown = inTail && height < width;
  Surface::PixelPlace place = !tiled ? nullptr : !inTail ? TiledPlace : tailDown ? TailDownPlace : TailAcrossPlace;
  const uint32_t rows = height + (tailDown ? kTailSide : 0);
  const uint32_t pitch = Bits(d0, 22, 9) * kPitchUnit;
  // Each result component takes a source component, 0 or 1.
  std::array<uint32_t, 4> selects;
  for (uint32_t i = 0; i < 4; ++i) selects[i] = Bits(d3, 1 + 3 * i, 3);
  texture::LevelShape shape{
      .width = width,
      .height = height,
      .tiling = tiled ? Surface::kMacroTiled : 0u,
      .rowPitch = pitch * bytes,
      .decode =
          [format, selects](std::span<const uint8_t> element, uint32_t, uint32_t) {
            std::array<float, 4> components;
            Components(format, element, components);
            texture::Rgba texel;
            for (uint32_t i = 0; i < 4; ++i) {
              texel[i] = selects[i] < 4 ? components[selects[i]] : selects[i] == 4 ? 0.0f : 1.0f;
            }
            return texel;
          },
      .elementBytes = bytes,
      .placeOf = place,
      .bytes = pitch * bytes * (tiled ? (rows + kTileRows - 1) / kTileRows * kTileRows : height),
  };
  // The filter fields hold 0 for nearest and 1 for linear; a mipmapped filter is not read.
  // A render surface of several samples would be resolved: the engine reads single samples only.
  unknown |= Bits(d3, 24, 1) != 0 && Bits(d3, 28, 3) != 0;
  const uint32_t magnify = Bits(d3, 19, 2), minify = Bits(d3, 21, 2);
  unknown |= magnify > 1 || minify > 1;
  texture::Filtering filtering{.magnifyLinear = magnify == 1,
                               .minify = minify == 1 ? texture::Minify::kLinear : texture::Minify::kNearest};
  filtering.wrap[0] = WrapOfCode(Bits(d0, 10, 3), unknown);
  filtering.wrap[1] = WrapOfCode(Bits(d0, 13, 3), unknown);
  filtering.wrap[2] = texture::Wrap::kClampToEdge;
  std::vector<texture::LevelImage> levels;
  levels.emplace_back(chip, d1 & ~0xFFFu, shape);
  return texture::Sampler(filtering, std::move(levels), 2);
}

}  // namespace sim::g4
