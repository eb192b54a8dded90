#include "platform/adapter/engine/g4/textures.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/adapter/engine/g4/registers.h"

namespace sim::g4 {
namespace {

constexpr uint32_t kTileRows = 32;  // A tiled surface's rows come in runs of this many.
constexpr uint32_t kPitchUnit = 32;

uint32_t Bits(uint32_t word, uint32_t low, uint32_t width) { return word >> low & ((1ull << width) - 1); }

// An unsigned fraction of `width` bits as a float: the field over the largest field. Fields of up to a byte are looked
// up, each entry the same division done once.
float Unorm(uint32_t field, uint32_t width) {
  static const std::array<std::array<float, 256>, 9> kFractions = [] {
    std::array<std::array<float, 256>, 9> fractions{};
    for (uint32_t bits = 1; bits <= 8; ++bits) {
      for (uint32_t f = 0; f < (1u << bits); ++f) {
        fractions[bits][f] = static_cast<float>(f) / static_cast<float>((1ull << bits) - 1);
      }
    }
    return fractions;
  }();
  if (width <= 8) return kFractions[width][field];
  return static_cast<float>(field) / static_cast<float>((1ull << width) - 1);
}

// The components of an element of a data format, x first; false for a format that the engine does not read.
bool Components(uint32_t format, std::span<const uint8_t> element, std::array<float, 4>& out) {
  uint32_t word = 0;
  if (element.size() >= 4) {
    std::memcpy(&word, element.data(), 4);
  } else {
    std::memcpy(&word, element.data(), element.size());
  }
  const auto unorm = [&](uint32_t low, uint32_t width) { return Unorm(Bits(word, low, width), width); };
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

// The units' own format whose texels read as an element of a data format does, with each component as it is.
std::optional<texture::TexelCode> OwnFormat(uint32_t format) {
  switch (format) {
    case format::k8: return texture::TexelCode::kIntensity8;   // The byte in every component.
    case format::k8888: return texture::TexelCode::kAbgr8888;  // x in the first byte, w in the last.
    default: return std::nullopt;
  }
}

constexpr uint32_t kSignedComponent = 1;

// The width of component `i` of an element of a fixed-point data format; 0 for a float format's.
uint32_t ComponentBits(uint32_t format, uint32_t i) {
  switch (format) {
    case format::k8:
    case format::k88:
    case format::k8888: return 8;
    case format::k565: return i == 1 ? 6 : i == 3 ? 0 : 5;
    case format::k1555: return i == 3 ? 1 : 5;
    case format::k4444: return 4;
    default: return 0;
  }
}

// Component `i`, which was read as the unsigned fraction `fraction`, read again as a two's-complement field: the most
// negative field gives -1, as the one above it does.
float SignedOf(uint32_t format, uint32_t i, float fraction) {
  const uint32_t width = ComponentBits(format, i);
  if (width < 2) return fraction;
  const auto field = static_cast<uint32_t>(std::lround(fraction * static_cast<float>((1u << width) - 1)));
  const int32_t value = static_cast<int32_t>(field << (32 - width)) >> (32 - width);
  return std::max(static_cast<float>(value) / static_cast<float>((1u << (width - 1)) - 1), -1.0f);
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

// The wrap codes of a texture constant.
texture::Wrap WrapOfCode(uint32_t code, UnknownField& unknown) {
  switch (code) {
    case 0: return texture::Wrap::kRepeat;
    case 1: return texture::Wrap::kMirroredRepeat;
    case 2: return texture::Wrap::kClampToEdge;
    case 3: return texture::Wrap::kMirrorClampToEdge;
    case 4: return texture::Wrap::kClamp;
    case 5: return texture::Wrap::kMirrorClamp;
    case 6: return texture::Wrap::kClampToBorder;
    default: unknown.Note(true, "fetch constant: wrap code"); return texture::Wrap::kClampToEdge;
  }
}

// A tiled chain lays its levels out whole while their shorter side is longer than the tail's; the smaller ones share
// one tail, a surface of rows of 32 texels in which each level starts at its own place.
constexpr uint32_t kTailSide = 16;
constexpr uint32_t kPageBytes = 4096;
constexpr uint32_t kCubeFaces = 6;
constexpr uint32_t kMostLevels = 16;

// A magnify or minify filter field's value for a filter whose mode the constant's shared mode bits give.
constexpr uint32_t kExtendedFilter = 2;

// The dimension field of a texture constant.
constexpr uint32_t k1D = 0;
constexpr uint32_t k2D = 1;
constexpr uint32_t kVolume = 2;
constexpr uint32_t kCube = 3;

uint32_t RoundUp(uint32_t value, uint32_t step) { return (value + step - 1) / step * step; }

uint32_t FullLevels(uint32_t width, uint32_t height) {
  uint32_t levels = 0;
  for (uint32_t side = std::min(width, height); side > kTailSide; side >>= 1) ++levels;
  return levels;
}

// Where level `level` of a chain whose base is `width` x `height` starts inside the tail, which begins at `full`:
// the first three of the tail step along the longer side, the rest across it.
std::pair<uint32_t, uint32_t> TailOrigin(uint32_t level, uint32_t full, uint32_t width, uint32_t height) {
  uint32_t along = 0, across = 0;
  if (level >= full && level - full <= 2) {
    along = kTailSide >> (level - full);
  } else if (level > full) {
    const uint32_t side = std::max(std::max(width, height) >> std::min(full, 31u), 1u);
    const uint32_t steps = level - full - 2;
    across = steps < 32 ? std::bit_ceil(side) >> steps : 0;
    if (across <= 3) across = 0;
  }
  return height < width ? std::pair{across, along} : std::pair{along, across};
}

// A level's size in memory: a whole level's rows of 32 texels, or, for the first level of the tail, the tail's rows
// of 32 by 32; each on whole pages.
uint32_t PlacedBytes(uint32_t width, uint32_t height, uint32_t bytes, bool inTail) {
  const uint32_t rows = inTail ? RoundUp(height, kTileRows) : height;
  return RoundUp(RoundUp(width, kPitchUnit) * rows * bytes, kPageBytes);
}

struct ChainShape {
  uint32_t width;
  uint32_t height;
  uint32_t bytes;
  bool tiled;
  uint32_t faces;
};

// The shape of level `level` of the chain, placed as the tiles or rows of the chain lay it out.
texture::LevelShape LevelShapeOf(const ChainShape& chain, uint32_t level, const texture::LevelShape& base) {
  texture::LevelShape shape = base;
  shape.width = std::max(chain.width >> level, 1u);
  shape.height = std::max(chain.height >> level, 1u);
  const uint32_t full = FullLevels(chain.width, chain.height);
  const bool inTail = chain.tiled && level >= full;
  shape.rowPitch = RoundUp(shape.width, kPitchUnit) * chain.bytes;
  if (inTail) {
    std::tie(shape.originX, shape.originY) = TailOrigin(level, full, chain.width, chain.height);
    shape.bytes = PlacedBytes(std::max(chain.width >> full, 1u), std::max(chain.height >> full, 1u), chain.bytes, true);
  } else {
    shape.bytes = PlacedBytes(shape.width, shape.height, chain.bytes, false);
  }
  return shape;
}

}  // namespace

uint32_t TiledPlace(const Surface& surface, uint32_t x, uint32_t y) {
  const uint32_t pitch = surface.bytesPerPixel != 0 ? surface.pitch / surface.bytesPerPixel : 0;
  return TiledPlaceOf(x, y, pitch, surface.bytesPerPixel);
}

std::optional<texture::Sampler> SamplerOf(const Chip& chip, const FetchConstant& constant, UnknownField& unknown,
                                          Reading reading, std::optional<TiledSampler>* own) {
  const uint32_t d0 = constant[0], d1 = constant[1], d2 = constant[2], d3 = constant[3], d4 = constant[4],
                 d5 = constant[5];
  const uint32_t format = Bits(d1, 0, 6);
  const uint32_t bytes = ElementBytes(format);
  const uint32_t width = Bits(d2, 0, 13), height = Bits(d2, 16, 14);
  unknown.Note(bytes == 0, "fetch constant: an element format without a size");
  unknown.Note(width == 0 || height == 0, "fetch constant: a zero size");
  if (bytes == 0 || width == 0 || height == 0) return std::nullopt;
  const bool tiled = Bits(d0, 31, 1) != 0;
  const uint32_t dimension = Bits(d0, 20, 2);
  // No word gives a volume's depth: its slices cannot be found.
  unknown.Note(dimension == kVolume, "fetch constant: volume");
  // Each result component takes a source component, 0 or 1.
  std::array<uint32_t, 4> selects;
  for (uint32_t i = 0; i < 4; ++i) selects[i] = Bits(d3, 1 + 3 * i, 3);
  // Each source component is read as unsigned (0) or as signed (1), as a bump map's offsets are.
  std::array<bool, 4> signedComponents;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t mode = Bits(d0, 2 + 2 * i, 2);
    unknown.Note(mode > kSignedComponent, "fetch constant: component mode");
    signedComponents[i] = mode == kSignedComponent;
  }
  // Most textures take each component as it is, in order.
  const bool anySigned = std::ranges::any_of(signedComponents, std::identity{});
  const bool inOrder = selects == std::array<uint32_t, 4>{0, 1, 2, 3};
  texture::LevelShape common{
      .tiling = tiled ? Surface::kMacroTiled : 0u,
      .decode =
          [format, selects, signedComponents, reading, anySigned, inOrder](std::span<const uint8_t> element, uint32_t,
                                                                           uint32_t) {
            if (reading == Reading::kBorderShare) return texture::Rgba{};
            std::array<float, 4> components;
            Components(format, element, components);
            for (uint32_t i = 0; i < 4 && anySigned; ++i) {
              if (signedComponents[i]) components[i] = SignedOf(format, i, components[i]);
            }
            if (inOrder) return components;
            texture::Rgba texel;
            for (uint32_t i = 0; i < 4; ++i) {
              texel[i] = selects[i] < 4 ? components[selects[i]] : selects[i] == 4 ? 0.0f : 1.0f;
            }
            return texel;
          },
      .elementBytes = bytes,
      .placeOf = tiled ? TiledPlace : nullptr,
  };
  // A texture whose elements read, component for component, as one of the units' own formats does is read through
  // that format's readers, which take the four texels of a linear sample at once.
  if (const std::optional<texture::TexelCode> own = OwnFormat(format);
      own && reading == Reading::kTexels && inOrder && !anySigned) {
    common.code = *own;
    common.decode = nullptr;
  }
  const ChainShape chain{.width = width,
                         .height = dimension == k1D ? 1 : height,
                         .bytes = bytes,
                         .tiled = tiled,
                         .faces = dimension == kCube ? kCubeFaces : 1};

  // The filter fields hold 0 for nearest and 1 for linear; the mip filter also 2 for none. A magnify or minify field
  // of 2 names an extended filter, whose mode lies in bits 28-30; while neither does, those bits hold the sample
  // count less one of a render surface read as a texture, which would be resolved: the engine reads single samples.
  const uint32_t magnify = Bits(d3, 19, 2), minify = Bits(d3, 21, 2), mip = Bits(d3, 23, 2);
  const bool extendedFilter = magnify == kExtendedFilter || minify == kExtendedFilter;
  unknown.Note(!extendedFilter && Bits(d3, 28, 3) != 0, "fetch constant: several samples");
  const uint32_t anisotropy = Bits(d3, 25, 3);
  unknown.Note(magnify > 1 || minify > 1 || mip > 2 || anisotropy > 5, "fetch constant: filter code");
  const bool mipmapped = mip <= 1;
  const bool anisotropic = anisotropy > 1;
  using texture::Minify;
  Minify filter = minify == 1 ? Minify::kLinear : Minify::kNearest;
  if (mipmapped) {
    constexpr Minify kByFilters[2][2] = {{Minify::kNearestMipmapNearest, Minify::kNearestMipmapLinear},
                                         {Minify::kLinearMipmapNearest, Minify::kLinearMipmapLinear}};
    filter = kByFilters[minify & 1][mip];
  }
  if (anisotropic) {
    filter = mipmapped ? (minify == 1 ? Minify::kAnisotropicLinearMipmap : Minify::kAnisotropicNearestMipmap)
                       : (minify == 1 ? Minify::kAnisotropicLinear : Minify::kAnisotropicNearest);
  }
  texture::Filtering filtering{
      .magnifyLinear = magnify == 1, .minify = filter, .anisotropyLog2 = anisotropic ? anisotropy - 1 : 0};
  filtering.wrap[0] = WrapOfCode(Bits(d0, 10, 3), unknown);
  filtering.wrap[1] = WrapOfCode(Bits(d0, 13, 3), unknown);
  filtering.wrap[2] = dimension == kCube ? WrapOfCode(Bits(d0, 16, 3), unknown) : texture::Wrap::kClampToEdge;
  // The border is opaque white where the constant says so, and transparent black otherwise: a program makes any
  // other colour from the share of its sample that the border gave.
  const uint32_t border = Bits(d5, 0, 2);
  unknown.Note(border > 1, "fetch constant: border code");
  if (border == 1) filtering.border = {1, 1, 1, 1};
  if (reading == Reading::kBorderShare) filtering.border = {1, 1, 1, 1};

  // The base level lies at the constant's address with the pitch it gives; the next at the mip address, and each
  // further one after the faces of the one before, until the tail, which holds all the rest. A cube map's faces of a
  // level lie one after another.
  const uint32_t span = mipmapped ? Bits(d4, 6, 4) : 0;
  const uint32_t chainTop = std::bit_width(std::max(chain.width, chain.height)) - 1;
  const uint32_t top = std::min({span, chainTop, kMostLevels - 1});
  const uint32_t full = FullLevels(chain.width, chain.height);
  struct Placed {
    uint32_t address;
    texture::LevelShape shape;
    uint32_t faceBytes;  // From one face of the level to the next.
  };
  std::vector<Placed> levels;
  uint32_t address = d1 & ~0xFFFu;
  for (uint32_t level = 0; level <= top; ++level) {
    texture::LevelShape shape = LevelShapeOf(chain, level, common);
    const uint32_t faceBytes = shape.bytes;
    if (level == 0) {
      // The base level's rows are as far apart as the constant says, which a surface read as a texture sets.
      shape.rowPitch = Bits(d0, 22, 9) * kPitchUnit * bytes;
      const uint32_t rows = shape.height + shape.originY;
      shape.bytes = std::max(faceBytes, shape.rowPitch * (tiled ? RoundUp(rows, kTileRows) : rows));
    } else if (level == 1) {
      address = d5 & ~0xFFFu;
    } else if (!tiled || level - 1 < full) {
      address += chain.faces * levels.back().faceBytes;
    }
    levels.push_back({address, shape, faceBytes});
  }
  if (own != nullptr && chain.tiled && dimension == k2D && !common.decode &&
      TiledSampler::Takes(filtering, common.code)) {
    std::vector<TiledSampler::Level> together;
    for (const Placed& placed : levels) {
      const texture::LevelShape& shape = placed.shape;
      const uint32_t length = shape.Bytes();
      const std::span<const uint8_t> reached = chip.Reach(placed.address, length);
      if (reached.size() != length) break;
      together.push_back({.bytes = reached.data(),
                          .size = length,
                          .width = shape.width,
                          .height = shape.height,
                          .pitch = shape.Pitch(),
                          .originX = shape.originX,
                          .originY = shape.originY});
    }
    if (together.size() == levels.size()) own->emplace(filtering, std::move(together), common.code);
  }
  std::vector<texture::LevelImage> images;
  for (uint32_t face = 0; face < chain.faces; ++face) {
    for (const Placed& placed : levels) {
      images.emplace_back(chip, placed.address + face * placed.faceBytes, placed.shape);
    }
  }
  return texture::Sampler(filtering, std::move(images), dimension == k1D ? 1 : 2, dimension == kCube);
}

}  // namespace sim::g4
