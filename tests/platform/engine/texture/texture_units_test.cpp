// The card's texture units, driven through their registers and video memory as the first generation's layer
// programs them, and read through the seam that the rasteriser calls.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "platform/adapter/adapter.h"
#include "platform/adapter/engine/raster/texturing.h"
#include "platform/adapter/engine/texture/bump.h"
#include "platform/adapter/engine/texture/combiner.h"
#include "platform/adapter/engine/texture/texels.h"
#include "platform/machine/machine.h"

namespace sim {
namespace {

using texture::Rgba;
using Bytes = std::vector<uint8_t>;

// Registers, as the layer's documents give them.
constexpr uint32_t kEnables = 0x70E;
// Six words in a row belong to a unit, so unit n starts at 0x715 + 6n and unit 2 at 0x721. SetUnit
// relies on this stride.
constexpr uint32_t kUnitBlock = 0x715;
constexpr uint32_t kBorder = 0x750;
constexpr uint32_t kCubeFaceSize = 0x749;
constexpr uint32_t kCubeFaceBlock = 0x774;
// The first of two words, one for each row of the bump matrix; UnpackBumpPair shows how a word
// holds its two numbers.
constexpr uint32_t kBumpWords = 0x756;

// Texel formats.
constexpr uint32_t kArgb8888 = 6;
constexpr uint32_t kSignedPair = 20;

// Combine words that replace the colour with unit n's texture: C is the texture's colour (alpha).
constexpr uint32_t ReplaceColour(uint32_t unit) { return (10 + 2 * unit) << 10 | 1u << 23; }
// The colour codes step by two because a source has a code for its colour and the next for its
// alpha (2 and 3 for the previous result, 8 and 9 for the constant). The alpha codes step by one.
// For unit 1 the words are 0x00803000 and 0x00800600.
constexpr uint32_t ReplaceAlpha(uint32_t unit) { return (5 + unit) << 8 | 1u << 23; }
// Code 2 in the field at bit 10, with bit 23 as in the other words; the alpha word below has code
// 1 at bit 8. SetUnit uses this pair by default, so a unit that is merely fetched leaves the
// result as it was.
constexpr uint32_t kPassColour = 0x00800800;  // C is the previous colour.
constexpr uint32_t kPassAlpha = 0x00800100;

// Both flags lie in the low five bits of the address word, so a level's address has to leave those
// bits clear.
constexpr uint32_t kMicro = 8;  // Of the address word.
constexpr uint32_t kMacro = 4;

enum Minify : uint32_t { kNearest = 0, kLinear = 1, kNearestMipmapNearest = 2, kLinearMipmapLinear = 7 };
// Codes 4 and 5 are left out on purpose of this list; CodesWithoutAMeaningMarkTheDraw stores 4 to
// see the draw marked.
enum Wrap : uint32_t { kRepeat = 0, kMirrored = 1, kEdge = 2, kMirrorEdge = 3, kBorderWrap = 6, kMirrorBorder = 7 };

struct Filter {
  bool magnifyLinear = false;
  uint32_t minify = kNearest;
  uint32_t topLevel = 0;
  uint32_t wrapS = kRepeat;
  uint32_t wrapT = kRepeat;
  uint32_t lodBias = 1;  // None.
  bool border = false;

  // Packs the fields without masking them, so a value too wide for its field would spill into the
  // next. Bits 5 to 7 stay clear for the anisotropy, which its test adds by hand. The defaults
  // give 0x100; linear filtering both ways gives 0x103.
  uint32_t Word() const {
    return uint32_t{magnifyLinear} | minify << 1 | lodBias << 8 | topLevel << 16 | wrapS << 23 | wrapT << 27 |
           uint32_t{border} << 31;
  }
};

// Sizes go in as logarithms, and twice: at bits 8 and 12, and again at bits 16 and 20. A 128 x 32
// texture of kArgb8888 is FormatWord(6, 7, 5) = 0x80575746. Textures whose sides are not powers of
// two cannot be described this way.
uint32_t FormatWord(uint32_t code, uint32_t widthLog2, uint32_t heightLog2, uint32_t unit = 0) {
  return code | 1u << 6 | widthLog2 << 8 | heightLog2 << 12 | widthLog2 << 16 | heightLog2 << 20 | unit << 24 |
         1u << 31;
}

// The lowest byte goes first, so memory holds blue, green, red, alpha.
Bytes Argb(uint32_t colour) {
  return {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
}

// Turns the packed order round into red, green, blue, alpha: 0x80FF0000 becomes (1, 0, 0,
// 128/255).
Rgba Channels(uint32_t colour) {
  return {(colour >> 16 & 0xFF) / 255.0f, (colour >> 8 & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f,
          (colour >> 24) / 255.0f};
}

// The comparison is negated so that a channel that is not a number fails instead of passing. 1/512
// is just under half a step of 1/255, so a result that is a whole 8-bit step off is rejected.
MATCHER_P(Near, expected, "") {
  for (size_t i = 0; i < 4; ++i) {
    if (!(std::abs(arg[i] - expected[i]) <= 1.0f / 512)) return false;
  }
  return true;
}

// Where the layer's processor copy puts byte j of row i of a level whose pitch is P (of a pair of rows when
// micro-tiled): an account of the tiles that shares nothing with the card's.
uint32_t DocumentedOffset(uint32_t i, uint32_t j, uint32_t pitch, bool micro, bool macro) {
  // A micro tile is 32 bytes: 16 of an even row, then 16 of the odd row below it. Byte 20 of row 1
  // lies in the second tile (32), in its lower half (16), 4 bytes in, which makes 52: (8 | 16) * 2
  // | 4.
  const uint32_t q = micro ? (((i % 2) * 8 | (j & ~15u)) * 2) | (j % 16) : j;
  // The pitch of a micro-tiled level spans two rows, so the row number is halved to count pairs;
  // the parity of the row already went into q.
  const uint32_t u = micro ? i / 2 : i;
  if (!macro) return u * pitch + q;
  // A macro tile is 2048 bytes, 8 rows of 256, and e is its number, counted across and then down.
  // The division needs a pitch that is a multiple of 256; a narrower level would have no tiles
  // across.
  uint32_t e = pitch / 256 * (u / 8) + q / 256;
  // With an even number of tiles across, every second row of tiles has its neighbours swapped. At
  // a pitch of 512, byte 0 of row 8 would be in tile 2 but goes to tile 3, at offset 6144.
  if (pitch / 256 % 2 == 0 && (u >> 3 & 1)) e ^= 1;
  return (u % 8) * 256 + q % 256 + 2048 * e;
}

// GoogleTest builds the fixture anew for each test, so registers and video memory do not carry
// over between tests. Within one test they do, and a loop over cases must store again whatever the
// last case changed.
class TextureUnits : public testing::Test {
 protected:
  // The offsets that Store, StoreLevel and SetUnit take count from here, so a test can place its
  // first level at 0.
  static constexpr uint32_t kTextures = 0x100000;

  uint32_t Address(uint32_t offset) const { return chip.VideoMemoryBase() + kTextures + offset; }

  // A failed assertion here returns from Store alone. The test is marked as failed but its caller
  // goes on, so later mismatches may only be a result of this one.
  void Store(uint32_t offset, const Bytes& bytes) {
    ASSERT_TRUE(chip.WriteMemory(Address(offset), bytes.data(), bytes.size()));
  }

  // A level of 32-bit texels, each of its own colour, laid out as the layer lays it out.
  void StoreLevel(uint32_t offset, uint32_t width, uint32_t height, uint32_t tiling,
                  const std::function<uint32_t(uint32_t, uint32_t)>& colour) {
    const bool micro = tiling & kMicro;
    // The pitch is never under 32 bytes: a row of 4 texels fills 16 and still takes 32. A
    // micro-tiled level counts two rows in its pitch, as DocumentedOffset expects.
    const uint32_t pitch = std::max(micro ? 2 * width * 4 : width * 4, 32u);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        Store(offset + DocumentedOffset(y, 4 * x, pitch, micro, tiling & kMacro), Argb(colour(x, y)));
    }
  }

  void SetUnit(uint32_t unit, uint32_t filter, uint32_t format, uint32_t offset, uint32_t colour = kPassColour,
               uint32_t alpha = kPassAlpha, uint32_t factor = 0) {
    // The offset brings the tiling flags along in its low five bits, so a level stored at 0 is
    // named with the flags themselves as its offset. The order of the words is the order of the
    // registers in the unit's block.
    const uint32_t words[] = {filter, format, Address(offset) | (offset & 0x1F), colour, alpha, factor};
    for (uint32_t i = 0; i < 6; ++i) chip.Stored(kUnitBlock + 6 * unit + i) = words[i];
  }

  // Units that are fetched and combined.
  void Enable(std::initializer_list<uint32_t> units, uint32_t more = 0) {
    // The word is replaced and not added to, so units that are not listed are switched off.
    uint32_t word = more;
    // Two bits for a unit, 4 + n and 12 + n: unit 1 gives 0x2020, and units 0 and 1 together
    // 0x3030.
    for (uint32_t unit : units) word |= 0x1010u << unit;
    chip.Stored(kEnables) = word;
  }

  // A fragment whose coordinates of every set are (s, t) and move by `step` from one pixel to the next.
  static raster::TexturedFragment At(float s, float t, float step = 0.0f) {
    raster::TexturedFragment fragment;
    // A q of 1 makes the division by q change nothing. The step is in coordinates, not texels:
    // over a level 16 texels wide, a step of 1/16 is one texel to a pixel.
    for (auto& unit : fragment.units) unit = {.strq = {s, t, 0, 1}, .perX = {step, 0, 0}, .perY = {0, step, 0}};
    return fragment;
  }

  // Builds the units from the chip for this one fragment, so it sees the registers as last stored.
  // Tests that shade many fragments under the same registers build one Texturing and keep it.
  Rgba Shade(const raster::TexturedFragment& fragment) { return raster::Texturing(chip).Shade(fragment); }

  Machine machine{{.stage = BootStage::kHardware}};
  // Refers into the machine, so it must stay declared after it: members are initialised in the
  // order of their declaration.
  Chip& chip = machine.adapter().chip();
};

TEST(Texels, EachFormatReadsAsItsLayoutSays) {
  using texture::TexelCode;
  // Multi-byte texels are given low byte first. {0x00, 0xFC} is 0xFC00: the top bit is alpha and
  // the next five are red, both full. {0x0F, 0x50} is 0x500F, with alpha 5/15 and blue 15/15. In
  // the signed pair 0x7F is 127/127 and 0x81 is -127/127, while the two channels it lacks read as
  // 0 and 1.
  const std::tuple<TexelCode, Bytes, Rgba> cases[] = {
      {TexelCode::kIntensity8, {0x33}, {0.2f, 0.2f, 0.2f, 0.2f}},
      {TexelCode::kLuminanceAlpha8, {0x33, 0xCC}, {0.2f, 0.2f, 0.2f, 0.8f}},
      {TexelCode::kArgb1555, {0x00, 0xFC}, {1, 0, 0, 1}},
      {TexelCode::kArgb1555, {0x1F, 0x00}, {0, 0, 1, 0}},
      {TexelCode::kRgb565, {0xE0, 0x07}, {0, 1, 0, 1}},
      {TexelCode::kArgb4444, {0x0F, 0x50}, {0, 0, 1, 1.0f / 3}},
      {TexelCode::kArgb8888, {0x33, 0x66, 0x99, 0xCC}, {0.6f, 0.4f, 0.2f, 0.8f}},
      {TexelCode::kSignedPair, {0x7F, 0x81}, {1, -1, 0, 1}},
  };
  for (const auto& [code, bytes, expected] : cases) {
    EXPECT_THAT(texture::DecodeTexel(code, bytes), Near(expected)) << static_cast<int>(code);
  }
}

TEST(Texels, CompressedBlocksGiveTheirInterpolatedColoursAndAlphas) {
  using texture::TexelCode;
  // Red and blue end points; row 0 takes the indices 0, 1, 2, 3.
  const Bytes fourColours = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
  // The same end points in the other order. The first, 0x001F, is now the smaller, which turns the
  // block to three colours: index 2 is the midpoint and index 3 transparent black.
  const Bytes threeColours = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0};
  const std::tuple<TexelCode, Bytes, uint32_t, Rgba> cases[] = {
      {TexelCode::kDxt1, fourColours, 0, {1, 0, 0, 1}},
      {TexelCode::kDxt1, fourColours, 1, {0, 0, 1, 1}},
      {TexelCode::kDxt1, fourColours, 2, {2.0f / 3, 0, 1.0f / 3, 1}},
      {TexelCode::kDxt1, fourColours, 3, {1.0f / 3, 0, 2.0f / 3, 1}},
      {TexelCode::kDxt1, threeColours, 2, {0.5f, 0, 0.5f, 1}},
      {TexelCode::kDxt1, threeColours, 3, {0, 0, 0, 0}},
  };
  for (const auto& [code, block, x, expected] : cases) {
    EXPECT_THAT(texture::DecodeTexel(code, block, x, 0), Near(expected)) << x;
  }

  // Explicit alphas, a nibble a texel; then the two ways of interpolating alpha.
  Bytes explicitAlpha = {0x50, 0xFA, 0, 0, 0, 0, 0, 0};
  // The alpha half of the block comes before the colour half. Its nibbles run from the low one up:
  // 0x50 gives texel 0 alpha 0 and texel 1 alpha 5/15, and 0xFA gives texel 3 alpha 15/15.
  explicitAlpha.insert(explicitAlpha.end(), fourColours.begin(), fourColours.end());
  EXPECT_THAT(texture::DecodeTexel(TexelCode::kDxt3, explicitAlpha, 1, 0), Near(Rgba{0, 0, 1, 1.0f / 3}));
  EXPECT_THAT(texture::DecodeTexel(TexelCode::kDxt3, explicitAlpha, 3, 0), Near(Rgba{1.0f / 3, 0, 2.0f / 3, 1}));

  // Puts the index into the low three bits after the two end points, where texel (0, 0) finds it.
  const auto alphaOf = [&](uint8_t first, uint8_t second, uint32_t index) {
    Bytes block = {first, second, uint8_t(index), 0, 0, 0, 0, 0};
    block.insert(block.end(), fourColours.begin(), fourColours.end());
    return texture::DecodeTexel(TexelCode::kDxt5, block, 0, 0)[3];
  };
  // A larger first end point gives six steps between the two, so index 2 is (6 x 255 + 0) / 7.
  // Otherwise there are four steps, index 2 is (4 x 0 + 255) / 5, and indices 6 and 7 stand for
  // plain 0 and 1.
  EXPECT_NEAR(alphaOf(255, 0, 2), 6.0f / 7, 1e-6);
  EXPECT_NEAR(alphaOf(0, 255, 2), 1.0f / 5, 1e-6);
  EXPECT_NEAR(alphaOf(0, 255, 6), 0.0f, 1e-6);
  EXPECT_NEAR(alphaOf(0, 255, 7), 1.0f, 1e-6);
}

TEST_F(TextureUnits, EveryTilingReadsBackTheTexelsThatTheLayerStored) {
  // Large enough to need the swapped macro tiles: the pitch is 512 bytes, or 1024 when
  // micro-tiled, so an even number of tiles lies across and there is more than one row of them.
  constexpr uint32_t kWidth = 128, kHeight = 32;
  // A texel names its own place, x in green and y in blue, so that any misplaced read shows. Both
  // sides must stay within 256 for this.
  const auto colour = [](uint32_t x, uint32_t y) { return 0xFF000000 | x << 8 | y; };
  for (const uint32_t tiling : {0u, kMicro, kMacro, kMicro | kMacro}) {
    StoreLevel(0, kWidth, kHeight, tiling, colour);
    SetUnit(0, Filter{}.Word(), FormatWord(kArgb8888, 7, 5), tiling, ReplaceColour(0), ReplaceAlpha(0));
    Enable({0});
    const raster::Texturing units(chip);
    // Counts the misses, so that a broken tiling gives one failure and not thousands.
    size_t wrong = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const Rgba got = units.Shade(At((x + 0.5f) / kWidth, (y + 0.5f) / kHeight));
        wrong += std::lround(got[1] * 255) != x || std::lround(got[2] * 255) != y;
      }
    }
    EXPECT_EQ(wrong, 0u) << "tiling " << tiling;
  }
}

// Levels of 16, 8, 4, 2 and 1 texels square, each of one colour; each takes max(width, 8) x height x 4 bytes.
class Mipmaps : public TextureUnits {
 protected:
  static constexpr uint32_t kColours[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080, 0xFFFFFFFF};

  // The unit is given a single address, so the levels must be packed where the card looks for
  // them: at 0, 1024, 1280, 1408 and 1472. The widths of 4, 2 and 1 still take rows of 8 texels,
  // the 32 bytes that StoreLevel keeps as its least pitch.
  Mipmaps() {
    uint32_t offset = 0;
    for (uint32_t level = 0, size = 16; level < 5; ++level, size /= 2) {
      StoreLevel(offset, size, size, 0, [level](uint32_t, uint32_t) { return kColours[level]; });
      offset += std::max(size, 8u) * size * 4;
    }
  }

  // Samples the middle of the texture at a scale given in texels of level 0. The division by 16
  // turns it into a step in coordinates. The last level is set here, so the filters of the cases
  // leave it out.
  Rgba Sample(const Filter& filter, float texelsPerPixel) {
    Filter top = filter;
    top.topLevel = 4;
    SetUnit(0, top.Word(), FormatWord(kArgb8888, 4, 4), 0, ReplaceColour(0), ReplaceAlpha(0));
    Enable({0});
    return Shade(At(0.5f, 0.5f, texelsPerPixel / 16));
  }
};

Rgba Mix(uint32_t a, uint32_t b, float weightOfB) {
  Rgba mixed;
  for (size_t i = 0; i < 4; ++i) mixed[i] = Channels(a)[i] * (1 - weightOfB) + Channels(b)[i] * weightOfB;
  return mixed;
}

TEST_F(Mipmaps, TheScaleOfTexelsToPixelsChoosesTheLevels) {
  const Filter nearest{.minify = kNearestMipmapNearest};
  const Filter trilinear{.minify = kLinearMipmapLinear};
  const Filter biased{.minify = kNearestMipmapNearest, .lodBias = 127};
  // A scale of 1000 lies far beyond the chain and stops at level 4. For a scale of 3 the square is
  // 9 = 8 x 1.125, whose straight-line logarithm is 3.125; half of that is 1.5625, so level 2
  // weighs 0.5625. An exact logarithm would give about 0.585, which the tolerance tells apart.
  const std::tuple<Filter, float, Rgba> cases[] = {
      {nearest, 0.5f, Channels(kColours[0])},
      {nearest, 1.0f, Channels(kColours[0])},
      {nearest, 2.0f, Channels(kColours[1])},
      {nearest, 4.0f, Channels(kColours[2])},
      {nearest, 1000.0f, Channels(kColours[4])},
      {biased, 1.0f, Channels(kColours[1])},
      // The chip's logarithm is straight between powers of two: a squared scale of 2 is half a level, 9 is 1.5625.
      {trilinear, std::sqrt(2.0f), Mix(kColours[0], kColours[1], 0.5f)},
      {trilinear, 3.0f, Mix(kColours[1], kColours[2], 0.5625f)},
  };
  for (const auto& [filter, scale, expected] : cases) {
    EXPECT_THAT(Sample(filter, scale), Near(expected)) << "minify " << filter.minify << ", scale " << scale;
  }
}

// Eight texels to a pixel across and one down: eight samples along the way keep to level 0, where one would take 3.
TEST_F(Mipmaps, AnisotropyTakesSamplesAlongTheLongerAxis) {
  // With two samples over the 8 texels each covers 4, which is level 2. With plain trilinear
  // filtering the longer axis alone decides, and 8 texels to a pixel is level 3.
  for (const auto& [anisotropyLog2, minify, expected] :
       {std::tuple{3u, 11u, Channels(kColours[0])}, std::tuple{1u, 11u, Channels(kColours[2])},
        std::tuple{0u, 7u, Channels(kColours[3])}}) {
    const uint32_t filter = Filter{.minify = minify, .topLevel = 4}.Word() | anisotropyLog2 << 5;
    SetUnit(0, filter, FormatWord(kArgb8888, 4, 4), 0, ReplaceColour(0), ReplaceAlpha(0));
    Enable({0});
    raster::TexturedFragment fragment = At(0.5f, 0.5f);
    // Half of 16 texels is 8 across; 1/16 below is one texel down.
    fragment.units[0].perX = {0.5f, 0, 0};
    fragment.units[0].perY = {0, 1.0f / 16, 0};
    EXPECT_THAT(Shade(fragment), Near(expected)) << "ratio " << (1 << anisotropyLog2);
  }
}

TEST_F(TextureUnits, WrapModesChooseTexelsOrTheBorder) {
  const uint32_t kTexels[] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
  StoreLevel(0, 4, 1, 0, [&](uint32_t x, uint32_t) { return kTexels[x]; });
  constexpr uint32_t kBorderColour = 0x80FF0000;
  chip.Stored(kBorder) = kBorderColour;
  const Rgba border = Channels(kBorderColour);
  // With four texels, s = 1.1 repeats to 0.1 and hits texel 0, and mirrors to 0.9 and hits texel
  // 3. The two modes that mirror once take the size of s: -0.3 becomes 0.3 and hits texel 1, while
  // -2 lies past the far end and gives the last texel or the border.
  const std::tuple<uint32_t, bool, float, Rgba> cases[] = {
      {kRepeat, false, 1.1f, Channels(kTexels[0])},
      {kRepeat, false, -0.1f, Channels(kTexels[3])},
      {kMirrored, false, 1.1f, Channels(kTexels[3])},
      {kMirrored, false, -0.1f, Channels(kTexels[0])},
      {kMirrored, false, 1.6f, Channels(kTexels[1])},
      {kEdge, false, 1.5f, Channels(kTexels[3])},
      {kEdge, false, -0.5f, Channels(kTexels[0])},
      {kMirrorEdge, false, -0.3f, Channels(kTexels[1])},
      {kMirrorEdge, false, -2.0f, Channels(kTexels[3])},
      {kBorderWrap, true, 1.5f, border},
      {kBorderWrap, false, 1.5f, Rgba{}},  // Without the border bit the border is transparent black.
      {kMirrorBorder, true, -2.0f, border},
      {kMirrorBorder, true, -0.3f, Channels(kTexels[1])},
  };
  for (const auto& [wrap, useBorder, s, expected] : cases) {
    SetUnit(0, Filter{.wrapS = wrap, .border = useBorder}.Word(), FormatWord(kArgb8888, 2, 0), 0, ReplaceColour(0),
            ReplaceAlpha(0));
    Enable({0});
    EXPECT_THAT(Shade(At(s, 0.5f)), Near(expected)) << "wrap " << wrap << " at " << s;
  }

  // A coordinate that is not a number, as a q of 0 over 0 gives, reads as 0: between the last texel and the first.
  SetUnit(0, Filter{.magnifyLinear = true, .minify = kLinear}.Word(), FormatWord(kArgb8888, 2, 0), 0, ReplaceColour(0),
          ReplaceAlpha(0));
  // The steps are not numbers either. Both filters are linear, so the result does not depend on
  // which of them such a scale selects.
  EXPECT_THAT(Shade(At(std::nanf(""), 0.5f, std::nanf(""))), Near(Mix(kTexels[3], kTexels[0], 0.5f)));

  // Linear filtering at the edge takes half of the border.
  SetUnit(0, Filter{.magnifyLinear = true, .minify = kLinear, .wrapS = kBorderWrap, .border = true}.Word(),
          FormatWord(kArgb8888, 2, 0), 0, ReplaceColour(0), ReplaceAlpha(0));
  EXPECT_THAT(Shade(At(0.0f, 0.5f)), Near(Mix(kTexels[0], kBorderColour, 0.5f)));
}

TEST_F(TextureUnits, ACubeMapTakesTheFaceThatTheDirectionPointsAt) {
  // Faces of 2 x 2 texels, 32 bytes apart: the first five from the face block, the sixth from the unit's word.
  const std::array<float, 3> directions[] = {{1, 0.2f, 0}, {-1, 0, 0.3f}, {0.1f, 1, 0},
                                             {0, -1, 0},   {0, 0.4f, 1},  {0, 0, -1}};
  // The faces are numbered +x, -x, +y, -y, +z, -z, and the component of the largest size picks
  // among them; the smaller ones in the directions must not sway the choice.
  for (uint32_t face = 0; face < 6; ++face) {
    StoreLevel(64 * face, 2, 2, 0, [face](uint32_t, uint32_t) { return 0xFF000000 | (face + 1) * 0x20; });
    if (face < 5) chip.Stored(kCubeFaceBlock + face) = Address(64 * face);
  }
  chip.Stored(kCubeFaceSize) = 0x11111111;
  // The unit's own address word takes the face at 64 * 5. Bit 30 is added by hand because
  // FormatWord never sets it.
  SetUnit(0, Filter{.wrapS = kEdge, .wrapT = kEdge}.Word(), FormatWord(kArgb8888, 1, 1) | 1u << 30, 64 * 5,
          ReplaceColour(0), ReplaceAlpha(0));
  Enable({0});
  const raster::Texturing units(chip);
  EXPECT_TRUE(units.ThirdCoordinateIsR(0));
  for (uint32_t face = 0; face < 6; ++face) {
    raster::TexturedFragment fragment;
    fragment.units[0].strq = {directions[face][0], directions[face][1], directions[face][2], 1};
    EXPECT_THAT(units.Shade(fragment), Near(Channels(0xFF000000 | (face + 1) * 0x20))) << "face " << face;
  }
}

TEST_F(TextureUnits, AVolumeTakesItsDepthFromTheBlockOfUnitTwo) {
  // Four slices of 2 x 2, each of one colour; r comes as the s of unit 2's coordinates.
  for (uint32_t slice = 0; slice < 4; ++slice)
    StoreLevel(64 * slice, 2, 2, 0, [slice](uint32_t, uint32_t) { return 0xFF000000 | (slice + 1) * 0x30; });
  SetUnit(0, Filter{}.Word(), FormatWord(kArgb8888, 1, 1), 0, ReplaceColour(0), ReplaceAlpha(0));
  // Unit 2 has no texture of its own here. The field that would hold its width is replaced by 2,
  // the logarithm of the four slices, and its wrap mode for s becomes the one for r.
  SetUnit(2, Filter{.wrapS = kEdge}.Word(), (FormatWord(kArgb8888, 1, 1) & ~0xF00u) | 2 << 8 | 2 << 24, 0);
  // Bit 6 is one of the two bits that Enable sets for unit 2. The other, bit 14, stays clear, so
  // this word cannot be made with Enable({0, 2}).
  chip.Stored(kEnables) = 0x1011 | 1u << 6 | 1u << 29;
  const raster::Texturing units(chip);
  EXPECT_TRUE(units.UsesUnit(2));
  EXPECT_TRUE(units.ThirdCoordinateIsR(0));
  EXPECT_FALSE(units.ThirdCoordinateIsR(2));
  for (uint32_t slice = 0; slice < 4; ++slice) {
    // The q of unit 2's set divides all three.
    raster::TexturedFragment fragment = At(1.0f, 1.0f);
    // For slice 1, s is 0.75, and divided by 2 it is 0.375, the middle of the second quarter. The
    // s and t of 1 in unit 0's set become 0.5 by the same q.
    fragment.units[2].strq = {(slice + 0.5f) / 2, 0, 0, 2};
    EXPECT_THAT(units.Shade(fragment), Near(Channels(0xFF000000 | (slice + 1) * 0x30))) << "slice " << slice;
  }
  raster::TexturedFragment beyond = At(0.5f, 0.5f);
  beyond.units[2].strq = {3.0f, 0, 0, 1};
  EXPECT_THAT(units.Shade(beyond), Near(Channels(0xFF0000C0))) << "r clamps to the last slice";
}

// The inputs of one combiner, and what OpenGL's texture environment makes of them.
TEST(Combiner, TheWordsOfEachEnvironmentGiveItsEquation) {
  const Rgba fragment = {0.2f, 0.4f, 0.6f, 0.8f};
  const Rgba texel = {0.5f, 0.25f, 1.0f, 0.5f};
  const Rgba constant = {1.0f, 0.5f, 0.0f, 0.25f};
  // Applies an equation to the four channels and clamps the result to 0 to 1, as the combiner's
  // output is expected to be.
  const auto each = [](auto f) {
    Rgba out;
    for (size_t i = 0; i < 4; ++i) out[i] = std::clamp(f(i), 0.0f, 1.0f);
    return out;
  };
  const auto colourThen = [](auto colour, auto alpha) {
    return [=](size_t i) { return i < 3 ? colour(i) : alpha(i); };
  };
  const auto f = [&](size_t i) { return fragment[i]; };
  const auto t = [&](size_t i) { return texel[i]; };
  const auto c = [&](size_t i) { return constant[i]; };
  // The products are 0, 0.025 and 0.05; four times their sum is 0.3, which the row expects in all
  // four channels.
  const float dot =
      4 * ((0.2f - 0.5f) * (0.5f - 0.5f) + (0.4f - 0.5f) * (0.25f - 0.5f) + (0.6f - 0.5f) * (1.0f - 0.5f));

  struct Case {
    const char* name;
    uint32_t colour, alpha;
    Rgba expected;
  };
  // A colour word has arguments A, B and C at bits 0, 5 and 10, an alpha word at bits 0, 4 and 8.
  // Bits 15, 16 and 17 complement them, bits 18 up pick the operation and bits 21 up the scale.
  // The plain operation is A x B + C. Code 0 reads as zero, so complementing an unset B makes it
  // 1: that is how the add and subtract rows use A whole.
  const Case cases[] = {
      // The fixed environments, by the layer's table for an RGBA texture.
      {"modulate", 0x00800142, 0x00800051, each([&](size_t i) { return f(i) * t(i); })},
      {"decal", 0x008C2D42, 0x00800100,
       each(colourThen([&](size_t i) { return f(i) * (1 - texel[3]) + t(i) * texel[3]; }, f))},
      {"blend", 0x008C2902, 0x00800051,
       each(colourThen([&](size_t i) { return f(i) * (1 - t(i)) + c(i) * t(i); },
                       [&](size_t i) { return f(i) * t(i); }))},
      {"replace", 0x00802800, 0x00800500, texel},
      {"add", 0x00812802, 0x00800051,
       each(colourThen([&](size_t i) { return f(i) + t(i); }, [&](size_t i) { return f(i) * t(i); }))},
      // Combine functions: S0 the texture, S1 the previous colour, S2 the constant.
      {"interpolate", 2 | 10 << 5 | 8 << 10 | 3 << 18 | 1 << 23, 1 | 5 << 4 | 4 << 8 | 3 << 18 | 1 << 23,
       each([&](size_t i) { return t(i) * c(i) + f(i) * (1 - c(i)); })},
      {"add signed", 10 | 2 << 10 | 1 << 16 | 2 << 18 | 1 << 23, 5 | 1 << 8 | 1 << 16 | 2 << 18 | 1 << 23,
       each([&](size_t i) { return t(i) + f(i) - 0.5f; })},
      {"subtract", 10 | 2 << 10 | 1 << 16 | 1 << 18 | 1 << 23, 5 | 1 << 8 | 1 << 16 | 1 << 18 | 1 << 23,
       each([&](size_t i) { return t(i) - f(i); })},
      {"dot3 rgba", 2 | 10 << 5 | 4 << 18 | 2 << 21 | 1 << 23, 1 << 12 | 2 << 21 | 1 << 23,
       each([&](size_t) { return dot; })},
      {"modulate add, doubled", 10 | 8 << 5 | 2 << 10 | 1 << 21 | 1 << 23, 5 | 4 << 4 | 1 << 8 | 1 << 21 | 1 << 23,
       each([&](size_t i) { return 2 * (t(i) * c(i) + f(i)); })},
      {"modulate subtract, complements", 10 | 8 << 5 | 2 << 10 | 1 << 15 | 1 << 18 | 1 << 23,
       5 | 4 << 4 | 1 << 8 | 1 << 16 | 1 << 18 | 1 << 23,
       each(colourThen([&](size_t i) { return (1 - t(i)) * c(i) - f(i); },
                       [&](size_t i) { return t(i) * (1 - c(i)) - f(i); }))},
      {"alphas into colour, fog into alpha", 3 << 10 | 1 << 23, 3 << 8 | 1 << 23, {0.8f, 0.8f, 0.8f, 0.75f}},
      {"secondary colour, primary alpha", 6 << 10 | 1 << 23, 2 << 8 | 1 << 23, {0.3f, 0.6f, 0.9f, 0.8f}},
      {"factor's alpha into colour, complemented",
       9 << 10 | 1 << 17 | 1 << 23,
       4 << 8 | 1 << 23,
       {0.75f, 0.75f, 0.75f, 0.25f}},
  };
  for (const Case& test : cases) {
    // The inputs are made afresh for each row, because Combine may write to the texture registers,
    // as the next test shows. The fragment serves as both the primary and the previous colour.
    texture::CombineInputs inputs{
        .primary = fragment, .secondary = {0.3f, 0.6f, 0.9f, 0}, .factor = constant, .fog = 0.75f, .textures = {texel}};
    const texture::CombineOutcome outcome = texture::Combine(test.colour, test.alpha, fragment, inputs);
    EXPECT_THAT(outcome.colour, Near(test.expected)) << test.name;
    EXPECT_FALSE(outcome.unknownState) << test.name;
  }
}

TEST(Combiner, AnOutputTargetOverwritesATextureRegister) {
  texture::CombineInputs inputs{.textures = {Rgba{0.5f, 0.5f, 0.5f, 0.5f}, Rgba{0.1f, 0.2f, 0.3f, 0.4f}}};
  const Rgba previous = {0.25f, 0.5f, 0.75f, 1.0f};
  // The field at bit 24 counts registers from one, so 2 names texture 1. The alpha word has no
  // target, so the register keeps its alpha of 0.4.
  texture::Combine(kPassColour | 2 << 24, kPassAlpha, previous, inputs);
  EXPECT_THAT(inputs.textures[1], Near(Rgba{0.25f, 0.5f, 0.75f, 0.4f}));
  EXPECT_THAT(inputs.textures[0], Near(Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(Bump, ThePairsShareAnExponent) {
  // The top five bits are a signed exponent for both numbers. Below it come two numbers of a sign
  // and ten bits, in units of 1/512. In 0x09000000 the exponent is 1 and the first number 256/512,
  // which makes 1. In 0xF0000401 the exponent is -2 and the second number -1/512, which makes
  // -1/2048.
  EXPECT_EQ(texture::UnpackBumpPair(0x09000000), (std::array<float, 2>{1.0f, 0.0f}));
  EXPECT_EQ(texture::UnpackBumpPair(0x08000000), (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(texture::UnpackBumpPair(0x05000080), (std::array<float, 2>{-0.5f, 0.25f}));
  EXPECT_EQ(texture::UnpackBumpPair(0xF0000401), (std::array<float, 2>{0.0f, -std::ldexp(1.0f, -11)}));
}

TEST_F(TextureUnits, TheBumpUnitMovesTheCoordinatesOfItsTarget) {
  // Unit 0 holds one offset, (0.5, 0); unit 1 four texels across, which the offset turned by the matrix moves along.
  Store(0, {0x40, 0x00});
  const uint32_t kTexels[] = {0xFF000010, 0xFF000020, 0xFF000030, 0xFF000040};
  StoreLevel(64, 4, 1, 0, [&](uint32_t x, uint32_t) { return kTexels[x]; });
  // Keeps the passing combine words: unit 0 is fetched for its offset, which must not show as a
  // colour.
  SetUnit(0, Filter{}.Word(), FormatWord(kSignedPair, 0, 0), 0);
  SetUnit(1, Filter{}.Word(), FormatWord(kArgb8888, 2, 0, 1), 64, ReplaceColour(1), ReplaceAlpha(1));
  chip.Stored(kBumpWords) = 0x09000000;      // (1, 0)
  chip.Stored(kBumpWords + 1) = 0x08000000;  // (0, 0)
  // First without the bump bits, as a control: 0.1 x 4 falls in texel 0. With them s becomes 0.604
  // and falls in texel 2, so the move must come from those two bits.
  Enable({0, 1});
  EXPECT_THAT(Shade(At(0.1f, 0.5f)), Near(Channels(kTexels[0])));
  Enable({0, 1}, 1u << 26 | 1u << 27);
  EXPECT_THAT(Shade(At(0.1f, 0.5f)), Near(Channels(kTexels[2]))) << "0.1 + 64/127";
  EXPECT_FALSE(raster::Texturing(chip).UnknownState());
}

TEST_F(TextureUnits, CodesWithoutAMeaningMarkTheDraw) {
  StoreLevel(0, 2, 2, 0, [](uint32_t, uint32_t) { return 0xFFFFFFFF; });
  // Each row spoils a single field of words that are otherwise good, so that a mark can be traced
  // to that field.
  const std::tuple<uint32_t, uint32_t, uint32_t, const char*> cases[] = {
      {Filter{}.Word(), FormatWord(8, 1, 1), ReplaceColour(0), "a format"},
      {Filter{.wrapT = 4}.Word(), FormatWord(kArgb8888, 1, 1), ReplaceColour(0), "a wrap mode"},
      {Filter{.minify = 5}.Word(), FormatWord(kArgb8888, 1, 1), ReplaceColour(0), "a filter"},
      {Filter{}.Word(), FormatWord(kArgb8888, 1, 1), 1 << 10 | 1 << 23, "an argument"},
      {Filter{}.Word(), FormatWord(kArgb8888, 1, 1), ReplaceColour(0) | 6 << 18, "an operation"},
  };
  for (const auto& [filter, format, colour, what] : cases) {
    SetUnit(0, filter, format, 0, colour, ReplaceAlpha(0));
    Enable({0});
    EXPECT_TRUE(raster::Texturing(chip).UnknownState()) << what;
  }
  // The same words with nothing spoilt must leave the draw unmarked; otherwise the rows above
  // would prove nothing.
  SetUnit(0, Filter{}.Word(), FormatWord(kArgb8888, 1, 1), 0, ReplaceColour(0), ReplaceAlpha(0));
  EXPECT_FALSE(raster::Texturing(chip).UnknownState());
  chip.Stored(kEnables) = 0;
  EXPECT_FALSE(raster::Texturing(chip).Active());
}

}  // namespace
}  // namespace sim
