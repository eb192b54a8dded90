#include "platform/adapter/engine/g3/texture_units.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/adapter/engine/g3/registers.h"
#include "platform/adapter/engine/g3/tiling.h"
#include "platform/adapter/engine/texture/texels.h"

namespace sim::g3 {
namespace {

using texture::Rgba;

// The codes of the format word, by how their texels are laid out.
enum Code : uint32_t {
  kOneByte = 0x00,
  kOneShort = 0x01,
  kTwoBytes = 0x03,
  kTwoShorts = 0x04,
  k332 = 0x05,
  k565 = 0x06,
  k4444 = 0x0A,
  k1555 = 0x0B,
  k8888 = 0x0C,
  k2101010 = 0x0D,
  kFourShorts = 0x0E,
  kDxt1 = 0x0F,
  kDxt3 = 0x10,
  kDxt5 = 0x11,
  kOneHalf = 0x18,
  kTwoHalves = 0x19,
  kFourHalves = 0x1A,
  kOneFloat = 0x1B,
  kTwoFloats = 0x1C,
  kFourFloats = 0x1D,
  kDepth24 = 0x1E,  // The low 24 bits of a word.
};

// The widths of the components of the packed codes, the first lowest.
struct Packing {
  uint32_t code;
  uint32_t bytes;
  std::array<uint8_t, 4> bits;
};
constexpr Packing kPackings[] = {
    {kOneByte, 1, {8}},       {kOneShort, 2, {16}},           {kTwoBytes, 2, {8, 8}},   {kTwoShorts, 4, {16, 16}},
    {k332, 1, {2, 3, 3}},     {k565, 2, {5, 6, 5}},           {k4444, 2, {4, 4, 4, 4}}, {k1555, 2, {5, 5, 5, 1}},
    {k8888, 4, {8, 8, 8, 8}}, {k2101010, 4, {10, 10, 10, 2}}, {kDepth24, 4, {24}},
};

// Each code's row of kPackings, -1 for none; a code is five bits.
constexpr std::array<int8_t, 32> kPackingRows = [] {
  std::array<int8_t, 32> rows{};
  rows.fill(-1);
  for (size_t i = 0; i < std::size(kPackings); ++i) rows[kPackings[i].code] = static_cast<int8_t>(i);
  return rows;
}();

const Packing* PackingOf(uint32_t code) {
  return code < kPackingRows.size() && kPackingRows[code] >= 0 ? &kPackings[kPackingRows[code]] : nullptr;
}

float Half(uint16_t bits) {
  const uint32_t sign = bits >> 15, exponent = bits >> 10 & 0x1F, mantissa = bits & 0x3FF;
  float value = exponent == 0    ? std::ldexp(static_cast<float>(mantissa), -24)
                : exponent == 31 ? (mantissa != 0 ? NAN : INFINITY)
                                 : std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
  return sign ? -value : value;
}

// An unsigned component of `bits` bits as a fraction of its largest value; those of up to a byte are looked up.
float Unsigned(uint32_t raw, uint32_t bits) {
  return static_cast<float>(raw) / static_cast<float>((uint64_t{1} << bits) - 1);
}

constexpr uint32_t kTabledBits = 8;
const auto kUnsignedValues = [] {
  std::array<std::array<float, 1u << kTabledBits>, kTabledBits + 1> values{};
  for (uint32_t bits = 1; bits <= kTabledBits; ++bits) {
    for (uint32_t raw = 0; raw < 1u << bits; ++raw) values[bits][raw] = Unsigned(raw, bits);
  }
  return values;
}();

// The chip's memory is little-endian, as the host's is.
static_assert(std::endian::native == std::endian::little);
uint64_t Little(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  std::memcpy(&value, bytes.data(), std::min<size_t>(bytes.size(), sizeof value));
  return value;
}

std::optional<texture::Wrap> WrapOf(uint32_t code, bool rAxis, bool linear, UnknownField& unknown) {
  using texture::Wrap;
  switch (code) {
    case 0: return Wrap::kRepeat;
    case 1: return Wrap::kMirroredRepeat;
    case 2: return Wrap::kClampToEdge;
    case 6: return Wrap::kClampToBorder;
    // Clamping that blends the border in when filtering is linear: the card clamps to the edge.
    case 4: unknown.Note(linear, "texture filter: linear clamp that blends the border"); return Wrap::kClampToEdge;
    default: break;
  }
  if (code == (rAxis ? 5u : 3u)) return Wrap::kMirrorClampToEdge;
  if (code == (rAxis ? 7u : 5u)) {
    unknown.Note(linear, "texture filter: linear mirrored clamp that blends the border");
    return Wrap::kMirrorClampToEdge;
  }
  unknown.Note(true, "texture filter: wrap code");
  return std::nullopt;
}

texture::Filtering FilteringOf(uint32_t filter, uint32_t second, uint32_t levels, UnknownField& unknown) {
  texture::Filtering filtering;
  const uint32_t magnify = Field(filter, 10, 9), minify = Field(filter, 12, 11), mip = Field(filter, 14, 13);
  unknown.Note(magnify == 0 || minify == 0 || mip == 3, "texture filter: filter code");
  filtering.magnifyLinear = magnify >= 2;
  using texture::Minify;
  const bool linear = minify >= 2;
  if (minify == 3) {
    filtering.anisotropyLog2 = Field(filter, 23, 21);
    filtering.minify = mip == 0 ? Minify::kAnisotropicLinear
                       : linear ? Minify::kAnisotropicLinearMipmap
                                : Minify::kAnisotropicNearestMipmap;
  } else if (mip == 0 || levels == 1) {
    filtering.minify = linear ? Minify::kLinear : Minify::kNearest;
  } else if (mip == 1) {
    filtering.minify = linear ? Minify::kLinearMipmapNearest : Minify::kNearestMipmapNearest;
  } else {
    filtering.minify = linear ? Minify::kLinearMipmapLinear : Minify::kNearestMipmapLinear;
  }
  // The bias is signed, with five bits of fraction.
  filtering.lodBias = static_cast<float>(static_cast<int32_t>(Field(second, 12, 3) << 22) >> 22) / 32;
  const bool anyLinear = filtering.magnifyLinear || linear;
  for (int axis = 0; axis < 3; ++axis) {
    filtering.wrap[axis] =
        WrapOf(Field(filter, 2 + 3 * axis, 3 * axis), axis == 2, anyLinear, unknown).value_or(texture::Wrap::kRepeat);
  }
  return filtering;
}

// The tiling bits of an offset word, as the surface's flags.
uint32_t TilingOf(uint32_t offsetWord) {
  return (Flag(offsetWord, 2) ? Surface::kMacroTiled : 0) | (Flag(offsetWord, 3) ? Surface::kMicroTiled : 0) |
         (Flag(offsetWord, 4) && !Flag(offsetWord, 3) ? Surface::kSquareMicroTiled : 0);
}

// Texels to a tile row and column, which the smaller levels round up to.
std::pair<uint32_t, uint32_t> TileOf(const TexelFormat& format, uint32_t flags) {
  const uint32_t b = format.ElementBytes();
  if (format.Blocks())
    return flags & (Surface::kMicroTiled | Surface::kSquareMicroTiled) ? std::pair{8u, 8u} : std::pair{16u, 4u};
  if (flags & Surface::kMicroTiled) return {b == 1 ? 8 : b == 2 ? 8 : b == 4 ? 4 : 2, b == 1 ? 4 : 2};
  if (flags & Surface::kSquareMicroTiled) return {4, 4};
  return {std::max(32 / std::max(b, 1u), 1u), 1};
}

// A level keeps macro tiles only while it spans at least one each way.
uint32_t TilingOfLevel(const TexelFormat& format, uint32_t baseFlags, uint32_t width, uint32_t height) {
  if (!(baseFlags & Surface::kMacroTiled)) return baseFlags;
  const auto [tileWidth, tileHeight] = TileOf(format, baseFlags);
  const bool spans = width >= 8 * tileWidth && height >= 8 * tileHeight;
  return spans ? baseFlags : baseFlags & ~Surface::kMacroTiled;
}

uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// The block that the levels of a texture are padded to, by the base level's tiling and the texel format: a level, a
// slice of it or a face takes at least one block each way, and the next one follows it.
std::pair<uint32_t, uint32_t> LevelBlockOf(const TexelFormat& format, uint32_t baseFlags) {
  const bool dxt1 = format.code == kDxt1;
  if (baseFlags & Surface::kMicroTiled) {
    if (format.Blocks()) return dxt1 ? std::pair{8u, 8u} : std::pair{8u, 4u};
    const uint32_t b = format.ElementBytes();
    return b == 1 ? std::pair{8u, 4u} : b == 2 ? std::pair{8u, 2u} : b == 4 ? std::pair{4u, 2u} : std::pair{2u, 2u};
  }
  if (baseFlags & Surface::kSquareMicroTiled) return {4, 4};
  if (format.Blocks()) return dxt1 ? std::pair{16u, 4u} : std::pair{8u, 4u};
  return {std::max(32 / std::max(format.ElementBytes(), 1u), 1u), 1};
}

// The bytes from a level (or slice, or face) to the next.
uint32_t LevelStepBytes(const TexelFormat& format, uint32_t baseFlags, uint32_t width, uint32_t height) {
  const auto [blockWidth, blockHeight] = LevelBlockOf(format, baseFlags);
  const uint32_t bitsPerTexel = format.Blocks() ? (format.code == kDxt1 ? 4 : 8) : format.ElementBytes() * 8;
  return std::max(width, blockWidth) * std::max(height, blockHeight) * bitsPerTexel / 8;
}

}  // namespace

TexelFormat TexelFormat::Of(uint32_t formatWord) {
  return {.code = Field(formatWord, 4, 0), .signs = Field(formatWord, 8, 5), .swizzle = Field(formatWord, 20, 9)};
}

bool TexelFormat::Known() const {
  switch (code) {
    case kFourShorts:
    case kDxt1:
    case kDxt3:
    case kDxt5:
    case kOneHalf:
    case kTwoHalves:
    case kFourHalves:
    case kOneFloat:
    case kTwoFloats:
    case kFourFloats: return true;
    default: return PackingOf(code) != nullptr;
  }
}

bool TexelFormat::Blocks() const { return code == kDxt1 || code == kDxt3 || code == kDxt5; }

uint32_t TexelFormat::ElementBytes() const {
  switch (code) {
    case kDxt1: return 8;
    case kDxt3:
    case kDxt5: return 16;
    case kFourShorts:
    case kFourHalves:
    case kTwoFloats: return 8;
    case kOneHalf: return 2;
    case kTwoHalves:
    case kOneFloat: return 4;
    case kFourFloats: return 16;
    default: return PackingOf(code) != nullptr ? PackingOf(code)->bytes : 4;
  }
}

Rgba TexelFormat::Decode(std::span<const uint8_t> element, uint32_t x, uint32_t y) const {
  std::array<float, 4> components{0, 0, 0, 1};
  if (const Packing* packing = PackingOf(code)) {
    const uint64_t word = Little(element);
    uint32_t shift = 0;
    for (int i = 0; i < 4 && packing->bits[i] != 0; ++i) {
      const uint32_t bits = packing->bits[i];
      const uint32_t raw = static_cast<uint32_t>(word >> shift & ((uint64_t{1} << bits) - 1));
      if (signs >> i & 1) {
        const int32_t value = static_cast<int32_t>(raw << (32 - bits)) >> (32 - bits);
        components[i] = std::max(static_cast<float>(value) / static_cast<float>((1u << (bits - 1)) - 1), -1.0f);
      } else {
        components[i] = bits <= kTabledBits ? kUnsignedValues[bits][raw] : Unsigned(raw, bits);
      }
      shift += bits;
    }
  } else if (Blocks()) {
    const auto kind = code == kDxt1   ? texture::TexelCode::kDxt1
                      : code == kDxt3 ? texture::TexelCode::kDxt3
                                      : texture::TexelCode::kDxt5;
    const Rgba colour = texture::DecodeTexel(kind, element, x, y);
    // Components are numbered from the element's first bits: a block whose alpha half comes first numbers alpha 0,
    // and the colours from their lowest field, blue.
    components = code == kDxt1 ? std::array{colour[2], colour[1], colour[0], colour[3]}
                               : std::array{colour[3], colour[2], colour[1], colour[0]};
  } else {
    const uint32_t count = code == kFourShorts || code == kFourHalves || code == kFourFloats ? 4
                           : code == kTwoHalves || code == kTwoFloats                        ? 2
                                                                                             : 1;
    for (uint32_t i = 0; i < count; ++i) {
      if (code == kFourShorts) {
        const auto raw = static_cast<uint16_t>(Little(element.subspan(2 * i, 2)));
        components[i] = signs >> i & 1 ? std::max(static_cast<float>(static_cast<int16_t>(raw)) / 32767.0f, -1.0f)
                                       : static_cast<float>(raw) / 65535.0f;
      } else if (code == kOneHalf || code == kTwoHalves || code == kFourHalves) {
        components[i] = Half(static_cast<uint16_t>(Little(element.subspan(2 * i, 2))));
      } else {
        components[i] = std::bit_cast<float>(static_cast<uint32_t>(Little(element.subspan(4 * i, 4))));
      }
    }
  }
  // The channels' sources, alpha first in the word.
  const auto channel = [&](uint32_t select) { return select < 4 ? components[select] : select == 4 ? 0.0f : 1.0f; };
  return {channel(swizzle >> 3 & 7), channel(swizzle >> 6 & 7), channel(swizzle >> 9 & 7), channel(swizzle & 7)};
}

std::optional<texture::TexelCode> TexelFormat::UnitsOwnCode() const {
  using texture::TexelCode;
  const Packing* packing = PackingOf(code);
  if (packing == nullptr || code == kDepth24) return std::nullopt;
  uint32_t count = 0;
  while (count < 4 && packing->bits[count] != 0) ++count;
  if ((signs & ((1u << count) - 1)) != 0) return std::nullopt;
  // Each channel's source as Decode finds it: a component, or the constant 0 (kZero) or 1 (kOne) that a selector
  // past the packing's components or beyond them gives.
  constexpr uint32_t kZero = 4, kOne = 5;
  const auto source = [&](uint32_t select) {
    if (select < count) return select;
    if (select < 3 || select == 4) return kZero;
    return kOne;
  };
  const std::array<uint32_t, 4> rgba = {source(swizzle >> 3 & 7), source(swizzle >> 6 & 7), source(swizzle >> 9 & 7),
                                        source(swizzle & 7)};
  struct Match {
    uint32_t code;
    std::array<uint32_t, 4> rgba;
    TexelCode same;
  };
  static constexpr Match kMatches[] = {
      {kOneByte, {0, 0, 0, 0}, TexelCode::kIntensity8}, {kTwoBytes, {0, 0, 0, 1}, TexelCode::kLuminanceAlpha8},
      {k1555, {2, 1, 0, 3}, TexelCode::kArgb1555},      {k565, {2, 1, 0, kOne}, TexelCode::kRgb565},
      {k4444, {2, 1, 0, 3}, TexelCode::kArgb4444},      {k8888, {2, 1, 0, 3}, TexelCode::kArgb8888},
      {k8888, {0, 1, 2, 3}, TexelCode::kAbgr8888},      {k8888, {3, 2, 1, 0}, TexelCode::kRgba8888},
  };
  for (const Match& match : kMatches) {
    if (match.code == code && match.rgba == rgba) return match.same;
  }
  return std::nullopt;
}

uint32_t LevelPitch(uint32_t width, const TexelFormat& format, uint32_t flags) {
  const uint32_t b = format.ElementBytes();
  const uint32_t columns = format.Blocks() ? std::max((width + 3) / 4, 1u) : width;
  const auto aligned = [&](uint32_t alignment) { return AlignUp(columns, alignment) * b; };
  if (flags & Surface::kMacroTiled) {
    if (flags & Surface::kMicroTiled) return aligned(b <= 2 ? 64 : b == 4 ? 32 : 16);
    if (flags & Surface::kSquareMicroTiled) return aligned(32);
    return aligned(std::max(256 / b, 1u));
  }
  if ((flags & Surface::kMicroTiled) && format.code != kDxt3 && format.code != kDxt5) {
    return aligned(b <= 2 ? 8 : b == 4 ? 4 : 2);
  }
  if (flags & Surface::kSquareMicroTiled) return aligned(4);
  return AlignUp(columns * b, 32);
}

TextureUnits::TextureUnits(const Chip& chip, uint32_t sampledUnits) {
  const uint32_t slots = chip.Stored(reg::kTextureSlots) & 0xFFFF;
  for (uint32_t slot = 0; slot < kTextureUnits; ++slot) {
    const uint32_t unit = Field(chip.Stored(reg::kTextureFilter + slot), 31, 28);
    if ((slots >> slot & 1) && (sampledUnits >> unit & 1)) ReadSlot(chip, slot);
  }
}

void TextureUnits::ReadSlot(const Chip& chip, uint32_t slot) {
  const uint32_t filter = chip.Stored(reg::kTextureFilter + slot);
  const uint32_t size = chip.Stored(reg::kTextureSize + slot);
  const uint32_t formatWord = chip.Stored(reg::kTextureFormat + slot);
  const uint32_t offset = chip.Stored(reg::kTextureOffset + slot);
  const uint32_t unit = Field(filter, 31, 28);
  const TexelFormat format = TexelFormat::Of(formatWord);
  unknownState_.Note(samplers_[unit].has_value(), "texture filter: a unit that two slots name");
  unknownState_.Note(!format.Known(), "texture format: texel format code");
  if (samplers_[unit] || !format.Known()) return;
  const bool volume = Flag(formatWord, 25), cubeMap = Flag(formatWord, 26);
  const uint32_t levels = Field(size, 29, 26) + 1;
  texture::Filtering filtering = FilteringOf(filter, chip.Stored(reg::kTextureFilter2 + slot), levels, unknownState_);
  // The border is a texel of the format, or for blocks the packed colour.
  const uint32_t border = chip.Stored(reg::kTextureBorder + slot);
  std::array<uint8_t, 16> borderBytes{};
  std::memcpy(borderBytes.data(), &border, sizeof border);
  filtering.border = format.Blocks() ? texture::UnpackArgb(border) : format.Decode(borderBytes);

  // Blocks of sixteen bytes are not micro-tiled: the micro bit leaves them in rows.
  const bool wideBlocks = format.code == kDxt3 || format.code == kDxt5;
  const uint32_t baseTiling = TilingOf(offset) & ~(wideBlocks ? Surface::kMicroTiled : 0u);
  uint32_t width = Field(size, 10, 0) + 1, height = Field(size, 21, 11) + 1, depth = 1u << Field(size, 25, 22);
  uint32_t address = offset & ~0x1Fu;
  // With the top bit of the size word the rows lie as far apart as the pitch register says.
  const bool pitched = Flag(size, 31);
  const bool mipmapped = Field(filter, 14, 13) != 0 && !pitched;
  // A cube map's six faces of a level follow one another, and its next level follows the sixth face; the sampler
  // takes each face's chain in turn.
  const uint32_t faces = cubeMap ? 6 : 1, chain = mipmapped ? levels : 1;
  const std::optional<texture::TexelCode> sameAs = format.UnitsOwnCode();
  std::vector<texture::LevelImage> images;
  images.reserve(size_t{faces} * chain);
  std::vector<std::vector<texture::LevelImage>> faceChains(faces);
  for (uint32_t level = 0; level < chain; ++level) {
    const uint32_t tiling = level == 0 ? baseTiling : TilingOfLevel(format, baseTiling, width, height);
    const uint32_t pitch = pitched ? (Field(chip.Stored(reg::kTexturePitch + slot), 13, 0) + 1) *
                                         (format.Blocks() ? format.ElementBytes() / 4 : format.ElementBytes())
                                   : LevelPitch(width, format, tiling);
    const uint32_t rows = format.Blocks() ? std::max((height + 3) / 4, 1u) : height;
    const uint32_t tileRows = TileOf(format, tiling).second * (tiling & Surface::kMacroTiled ? 8 : 1);
    // A level takes the rows that it is written in, and is padded to the texture's block: the next level follows it.
    const uint32_t written = pitch * AlignUp(rows, format.Blocks() ? 1 : tileRows);
    texture::LevelShape shape{
        .code = sameAs.value_or(texture::TexelCode::kIntensity8),
        .width = width,
        .height = height,
        .tiling = tiling,
        .rowPitch = pitch,
        .decode = [format](std::span<const uint8_t> element, uint32_t x,
                           uint32_t y) { return format.Decode(element, x, y); },
        .elementBytes = format.ElementBytes(),
        .blocks = format.Blocks(),
        .placeOf = PlaceFunctionOf(tiling, format.ElementBytes()),
        .bytes = pitched ? written : std::max(written, LevelStepBytes(format, baseTiling, width, height))};
    if (sameAs) shape.decode = nullptr;
    for (uint32_t face = 0; face < faces; ++face) {
      faceChains[face].emplace_back(chip, address, shape, volume ? depth : 1);
      address += shape.bytes * (volume ? depth : 1);
    }
    width = std::max(width / 2, 1u);
    height = std::max(height / 2, 1u);
    depth = std::max(depth / 2, 1u);
  }
  for (std::vector<texture::LevelImage>& faceChain : faceChains) {
    std::ranges::move(faceChain, std::back_inserter(images));
  }
  samplers_[unit].emplace(filtering, std::move(images), volume ? 3 : 2, cubeMap);
}

}  // namespace sim::g3
