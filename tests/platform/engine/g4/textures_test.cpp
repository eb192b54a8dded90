// The fourth generation's texture fetch constants on the card: the address, size, pitch, data format and swizzle of
// a texture as the constant's words give them, its wraps and filters, and the tiles of a tiled one.
#include "platform/adapter/engine/g4/textures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using g4::FetchConstant;
using testing::ElementsAre;
using testing::FloatEq;

constexpr uint32_t kTexture = 0x10000;  // In video memory, on the 4 KB boundary that the constant's address needs.

class TextureConstant : public testing::Test {
 protected:
  // A constant of a 2D texture: pitch in runs of 32 texels, wraps, data format, width and height, the swizzle of
  // each result component (0-3 a source component, 4 zero, 5 one), and the filters.
  FetchConstant Constant(uint32_t format, uint32_t width, uint32_t height, std::array<uint32_t, 4> swizzle,
                         uint32_t wrapS = 2, uint32_t wrapT = 2, bool linear = false, bool tiled = false) const {
    const uint32_t pitchRuns = (width + 31) / 32;
    uint32_t d3 = 0;
    for (uint32_t i = 0; i < 4; ++i) d3 |= swizzle[i] << (1 + 3 * i);
    if (linear) d3 |= 1u << 19 | 1u << 21;
    return {2 | wrapS << 10 | wrapT << 13 | 1u << 20 | pitchRuns << 22 | (tiled ? 1u << 31 : 0),
            (chip.VideoMemoryBase() + kTexture) | format,
            width | height << 16,
            d3,
            0,
            0};
  }
  void Put(uint32_t offset, const void* data, size_t bytes) {
    std::memcpy(&chip.VideoMemory()[kTexture + offset], data, bytes);
  }
  texture::Rgba At(const FetchConstant& constant, float s, float t) {
    UnknownField unknown;
    const std::optional<texture::Sampler> sampler = g4::SamplerOf(chip, constant, unknown);
    EXPECT_TRUE(sampler);
    EXPECT_FALSE(unknown) << unknown.Field();
    return sampler ? sampler->Sample({.at = {s, t, 0}}) : texture::Rgba{};
  }

  Machine machine{{.stage = BootStage::kHardware, .adapter = {.generation = Generation::kG4}}};
  Chip& chip = machine.adapter().chip();
};

// Each data format's components, read through the swizzle that puts the blue of a pixel word back as blue.
TEST_F(TextureConstant, EachFormatGivesItsComponentsThroughTheSwizzle) {
  const struct {
    uint32_t format;
    uint32_t texel;
    uint32_t bytes;
    std::array<uint32_t, 4> swizzle;
    texture::Rgba want;
  } cases[] = {
      {6, 0x80FF4000, 4, {2, 1, 0, 3}, {1, 64 / 255.0f, 0, 128 / 255.0f}},
      {4, 0xF800, 2, {2, 1, 0, 5}, {1, 0, 0, 1}},
      {3, 0x83E0, 2, {2, 1, 0, 3}, {0, 1, 0, 1}},
      {15, 0x0F0F, 2, {2, 1, 0, 3}, {1, 0, 1, 0}},
      {2, 0x33, 1, {0, 0, 0, 5}, {0.2f, 0.2f, 0.2f, 1}},
      {10, 0x6633, 2, {0, 0, 0, 1}, {0.2f, 0.2f, 0.2f, 0.4f}},
      // One- and two-byte elements repeat their last byte, so that alpha, intensity and luminance-alpha textures
      // may read alpha from w.
      {2, 0x33, 1, {4, 4, 4, 3}, {0, 0, 0, 0.2f}},
      {2, 0x33, 1, {0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0.2f}},
      {10, 0x6633, 2, {0, 0, 0, 3}, {0.2f, 0.2f, 0.2f, 0.4f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Put(0, &c.texel, c.bytes);
    const texture::Rgba got = At(Constant(c.format, 1, 1, c.swizzle), 0.5f, 0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-6f) << i;
  }
}

// A texture of whole-byte components in order reads each byte over 255, and a linear sample sums its four texels
// row by row, each times its weight, exactly as the filter adds them.
TEST_F(TextureConstant, WholeByteComponentsInOrderReadExactly) {
  constexpr uint32_t k8888 = 6, k8 = 2, kClamp = 2;
  const std::array<uint32_t, 4> inOrder{0, 1, 2, 3};
  const std::array<std::array<uint8_t, 4>, 4> texels{
      {{0, 17, 128, 255}, {3, 254, 77, 1}, {200, 9, 64, 130}, {91, 33, 250, 6}}};
  for (const uint32_t format : {k8888, k8}) {
    SCOPED_TRACE(format);
    const uint32_t bytes = format == k8888 ? 4 : 1;
    // Two rows of two texels, the rows 32 texels apart.
    for (uint32_t n = 0; n < 4; ++n) Put((n / 2) * 32 * bytes + (n % 2) * bytes, texels[n].data(), bytes);
    const auto component = [&](uint32_t n, uint32_t i) {
      return static_cast<float>(texels[n][format == k8888 ? i : 0]) / 255.0f;
    };
    for (uint32_t n = 0; n < 4; ++n) {
      const texture::Rgba got = At(Constant(format, 2, 2, inOrder), (n % 2 + 0.5f) / 2, (n / 2 + 0.5f) / 2);
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], component(n, i)) << n << " " << i;
    }
    // A quarter of the way from the first column to the second, half way down: weights 3/8, 1/8, 3/8, 1/8.
    const texture::Rgba got = At(Constant(format, 2, 2, inOrder, kClamp, kClamp, true), 0.375f, 0.5f);
    const std::array<float, 4> weights{0.375f, 0.125f, 0.375f, 0.125f};
    for (uint32_t i = 0; i < 4; ++i) {
      float sum = 0;
      for (uint32_t n = 0; n < 4; ++n) sum += weights[n] * component(n, i);
      EXPECT_EQ(got[i], sum) << i;
    }
  }
}

// A 32 x 2 texture whose texels count their place: the pitch and rows come from the constant, a repeating wrap
// comes round, a clamped one stops at the edge, and the linear filter averages the neighbours.
TEST_F(TextureConstant, PitchWrapsAndFiltersComeFromTheConstant) {
  std::vector<float> texels;
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 32; ++x) texels.push_back(static_cast<float>(x + 100 * y));
  }
  Put(0, texels.data(), 4 * texels.size());
  constexpr uint32_t kFloat = 36, kRepeat = 0, kClamp = 2;
  const std::array<uint32_t, 4> red{0, 4, 4, 5};
  EXPECT_THAT(At(Constant(kFloat, 32, 2, red), (3 + 0.5f) / 32, 0.75f), ElementsAre(103, 0, 0, 1));
  EXPECT_FLOAT_EQ(At(Constant(kFloat, 32, 2, red, kRepeat), (32 + 5.5f) / 32, 0.25f)[0], 5);
  EXPECT_FLOAT_EQ(At(Constant(kFloat, 32, 2, red, kClamp), (32 + 5.5f) / 32, 0.25f)[0], 31);
  EXPECT_FLOAT_EQ(At(Constant(kFloat, 32, 2, red, kClamp, kClamp, true), 4.0f / 32, 0.25f)[0], 3.5f);
}

// The clamps that stop at the edge, plain (4) and mirrored once (5): a linear sample there takes half of the
// border, which is clear black here, and a nearest one never reaches it. Texels of the second row count 100 + x.
TEST_F(TextureConstant, TheClampsThatStopAtTheEdgeTakeHalfOfTheBorder) {
  std::vector<float> texels;
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 32; ++x) texels.push_back(static_cast<float>(x + 100 * y));
  }
  Put(0, texels.data(), 4 * texels.size());
  constexpr uint32_t kFloat = 36;
  const struct {
    uint32_t wrap;
    bool linear;
    float s;  // in texels
    float want;
  } cases[] = {
      {4, true, 37.5f, 65.5f}, {4, true, -3, 50},     {4, true, 16.5f, 116}, {4, false, 40, 131},
      {4, false, -3, 100},     {5, true, -3.5f, 103}, {5, true, -40, 65.5f}, {5, true, 0.25f, 100},
      {5, false, -40, 131},    {3, true, -40, 131},   {6, true, 37.5f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << (c.linear ? " linear" : " nearest") << " at " << c.s);
    const std::array<uint32_t, 4> red{0, 4, 4, 5};
    EXPECT_FLOAT_EQ(At(Constant(kFloat, 32, 2, red, c.wrap, c.wrap, c.linear), c.s / 32, 0.75f)[0], c.want);
  }
}

// A tiled texture's texel lies where the tiles put it, not at its linear place.
TEST_F(TextureConstant, ATiledTextureIsReadThroughItsTiles) {
  constexpr uint32_t kSide = 64;
  std::vector<uint32_t> image(kSide * kSide);
  const Surface surface{.pitch = 4 * kSide, .bytesPerPixel = 4};
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t x = 0; x < kSide; ++x) image[g4::TiledPlace(surface, x, y) / 4] = x | y << 8 | 0xFF000000;
  }
  Put(0, image.data(), 4 * image.size());
  const FetchConstant tiled = Constant(6, kSide, kSide, {0, 1, 2, 3}, 2, 2, false, true);
  for (const auto& [x, y] : {std::pair{0u, 0u}, {9u, 3u}, {40u, 17u}, {63u, 63u}}) {
    const texture::Rgba got = At(tiled, (x + 0.5f) / kSide, (y + 0.5f) / kSide);
    EXPECT_THAT(got, ElementsAre(FloatEq(x / 255.0f), FloatEq(y / 255.0f), 0, 1)) << x << ", " << y;
  }
  EXPECT_NE(g4::TiledPlace(surface, 9, 3), (3 * kSide + 9) * 4) << "the tiles move a texel from its linear place";
}

// The card's own sampler of a tiled chain of four-byte texels places each texel where TiledPlace does, and samples
// every filter, wrap and level of detail as the units' sampler does, bit for bit; one with anisotropy, or of other
// texels, is left to the units' sampler.
TEST_F(TextureConstant, TheCardsOwnSamplerOfATiledChainSamplesAsTheUnitsSamplerDoes) {
  for (const uint32_t pitch : {32u, 64u, 96u, 256u, 8192u}) {
    for (const uint32_t origin : {0u, 16u}) {
      const g4::TiledSampler::Level level{
          .width = 1, .height = 1, .pitch = 4 * pitch, .originX = origin, .originY = origin / 2};
      const Surface surface{.pitch = 4 * pitch, .bytesPerPixel = 4};
      for (uint32_t y = 0; y < 300; y += 1 + y / 64) {
        for (uint32_t x = 0; x < 600; ++x) {
          ASSERT_EQ(g4::TiledSampler::PlaceOfTexel(level, x, y), g4::TiledPlace(surface, x + origin, y + origin / 2))
              << x << ", " << y << ", pitch " << pitch;
        }
      }
    }
  }

  constexpr uint32_t kMipOffset = 0x40000;
  std::vector<uint8_t> noise(0x80000);
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(next() >> 24);
  Put(0, noise.data(), noise.size());
  const auto unit = [&] { return static_cast<float>(next() >> 8) / 16777216.0f; };
  struct Case {
    uint32_t width, height, wrapS, wrapT, magnify, minify, mip;
  };
  for (const Case& c : {Case{64, 64, 0, 0, 1, 1, 1}, Case{64, 64, 2, 0, 0, 1, 0}, Case{64, 32, 0, 2, 1, 0, 1},
                        Case{48, 40, 0, 0, 1, 1, 1}, Case{48, 40, 2, 2, 0, 0, 0}, Case{128, 16, 0, 0, 1, 1, 2},
                        Case{32, 64, 0, 0, 0, 1, 2}, Case{16, 16, 2, 0, 1, 0, 1}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " wraps " << c.wrapS << c.wrapT << " filters "
                                    << c.magnify << c.minify << c.mip);
    FetchConstant constant = Constant(6, c.width, c.height, {0, 1, 2, 3}, c.wrapS, c.wrapT, false, true);
    constant[3] |= c.magnify << 19 | c.minify << 21 | c.mip << 23;
    constant[4] = 6u << 6;
    constant[5] = chip.VideoMemoryBase() + kTexture + kMipOffset;
    UnknownField unknown;
    std::optional<g4::TiledSampler> own;
    const std::optional<texture::Sampler> units = g4::SamplerOf(chip, constant, unknown, g4::Reading::kTexels, &own);
    ASSERT_TRUE(units);
    ASSERT_TRUE(own);
    EXPECT_FALSE(unknown) << unknown.Field();
    for (uint32_t n = 0; n < 400; ++n) {
      // Places on and beyond the texture, each moving by less than a texel a pixel up to many.
      const float scale = std::exp2(unit() * 12 - 9);
      texture::SamplePoint point{.at = {unit() * 5 - 2, unit() * 5 - 2, 0},
                                 .perX = {(unit() - 0.5f) * scale, (unit() - 0.5f) * scale, 0},
                                 .perY = {(unit() - 0.5f) * scale, (unit() - 0.5f) * scale, 0}};
      if (n % 7 == 0) point.lod = unit() * 9 - 2;
      if (n % 11 == 0) point.at[0] = std::numeric_limits<float>::quiet_NaN();
      const texture::Rgba want = units->Sample(point), got = own->Sample(point);
      for (uint32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i]))
            << "sample " << n << " component " << i << ": " << got[i] << " against " << want[i];
      }
    }
  }

  // Anisotropy, and texels of another size, are the units' sampler's alone.
  for (const auto& [format, anisotropy] : {std::pair{6u, 3u}, std::pair{2u, 0u}}) {
    FetchConstant constant = Constant(format, 64, 64, {0, 1, 2, 3}, 0, 0, true, true);
    constant[3] |= 1u << 23 | anisotropy << 25;
    UnknownField unknown;
    std::optional<g4::TiledSampler> own;
    EXPECT_TRUE(g4::SamplerOf(chip, constant, unknown, g4::Reading::kTexels, &own));
    EXPECT_FALSE(own) << format;
  }
}

// A tiled texture with a side of at most 16 texels keeps its base level in the mip tail, 16 texels along its longer
// side: across the rows for a square or tall one, down them for a wide one.
TEST_F(TextureConstant, ASmallTiledTextureIsReadFromTheMipTail) {
  constexpr uint32_t kPitch = 64;
  const Surface surface{.pitch = 4 * kPitch, .bytesPerPixel = 4};
  struct Case {
    uint32_t width, height, dx, dy;
  };
  for (const Case& c : {Case{1, 1, 16, 0}, Case{8, 16, 16, 0}, Case{32, 4, 0, 16}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    std::vector<uint32_t> image(kPitch * 64);
    for (uint32_t y = 0; y < c.height; ++y) {
      for (uint32_t x = 0; x < c.width; ++x) {
        image[g4::TiledPlace(surface, x + c.dx, y + c.dy) / 4] = x | y << 8 | 0xFF000000;
      }
    }
    Put(0, image.data(), 4 * image.size());
    FetchConstant constant = Constant(6, c.width, c.height, {0, 1, 2, 3}, 2, 2, false, true);
    constant[0] = (constant[0] & ~(0x1FFu << 22)) | (kPitch / 32) << 22;
    for (const auto& [x, y] : {std::pair{0u, 0u}, {c.width - 1, c.height - 1}}) {
      const texture::Rgba got = At(constant, (x + 0.5f) / c.width, (y + 0.5f) / c.height);
      EXPECT_THAT(got, ElementsAre(FloatEq(x / 255.0f), FloatEq(y / 255.0f), 0, 1)) << x << ", " << y;
    }
  }
}

// The fourth word's bits 28-30 are the mode of an extended magnify or minify filter, which the card does not model,
// or, while neither filter names one, the sample count less one of a surface read as a texture; bit 24 is the mip
// filter's, whatever it holds.
TEST_F(TextureConstant, TheModeBitsAreTheExtendedFiltersOrElseTheSampleCount) {
  constexpr uint32_t kNoMip = 2, kUnknownMip = 3, kExtended = 2;
  struct Case {
    uint32_t magnify, minify, mip, mode;
    const char* field;  // Null when the card knows every field.
  };
  for (const Case& c : {Case{0, 0, kNoMip, 0, nullptr}, Case{1, 1, kNoMip, 0, nullptr},
                        Case{kExtended, 1, kNoMip, 3, "fetch constant: filter code"},
                        Case{0, kExtended, kNoMip, 5, "fetch constant: filter code"},
                        Case{kExtended, 0, kUnknownMip, 1, "fetch constant: filter code"},
                        Case{1, 1, kNoMip, 3, "fetch constant: several samples"},
                        Case{0, 0, 0, 7, "fetch constant: several samples"}}) {
    SCOPED_TRACE(testing::Message() << c.magnify << " " << c.minify << " " << c.mip << " " << c.mode);
    FetchConstant constant = Constant(6, 4, 4, {0, 1, 2, 3});
    constant[3] |= c.magnify << 19 | c.minify << 21 | c.mip << 23 | c.mode << 28;
    UnknownField unknown;
    EXPECT_TRUE(g4::SamplerOf(chip, constant, unknown));
    EXPECT_STREQ(unknown.Field(), c.field);
  }
}

// A format that the card does not read has no sampler, and says so.
TEST_F(TextureConstant, AnUnreadFormatHasNoSampler) {
  UnknownField unknown;
  EXPECT_FALSE(g4::SamplerOf(chip, Constant(18, 4, 4, {0, 1, 2, 3}), unknown));
  ASSERT_TRUE(unknown);
  EXPECT_STREQ(unknown.Field(), "fetch constant: an element format without a size");
}

}  // namespace
}  // namespace sim
