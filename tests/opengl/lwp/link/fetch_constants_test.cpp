/*
 * Checks the fetch constants that BuildFetchConstants writes from the state words into the 32
 * fetch blocks of a link record. A test fills the words of a LinkFixture, may preset block words
 * with a pattern, runs the build and reads the blocks back, so that both written and preserved
 * bits show. Stream k uses block k and sampler i uses block 16 + i, which makes the upper blocks
 * shared ground. In a block, word 0 is the length, word 1 becomes 1 when a constant is built, and
 * words 2 to 7 hold the constant.
 */
#include "opengl/lwp/link/fetch_constants.h"

#include <gtest/gtest.h>

#include "tests/opengl/lwp/link/link_fixture.h"

namespace zrv::test::link {
namespace {

using gl::link::BuildFetchConstants;

// Each stream has ten state words from 1057 on. The tests use field 0 as the enable, 1 as the
// address and 8 as the size in bytes.
constexpr uint32_t Stream(uint32_t k, uint32_t field) { return 1057 + 10 * k + field; }
// Each sampler has 33 state words from 154 on, with the enable in field 0, the format code in 16
// and the address in 17. Sampler 23 ends at 154 + 33 * 24 - 1 = 945.
constexpr uint32_t Sampler(uint32_t i, uint32_t field) { return 154 + 33 * i + field; }

// Sampler i made to read a plain 32-bit texture.
void EnableSampler(LinkFixture& f, uint32_t i, uint32_t format = 0x100B) {
  f.words[Sampler(i, 0)] = 1;
  f.words[Sampler(i, 16)] = format;
}

// Clearing does not zero a block. It resets word 1 and puts 1 in the low two bits of words 2, 4
// and 6, so 0xAAAAAAAA becomes 0xAAAAAAA9, and it leaves the other bits alone.
TEST(FetchConstants, EveryBlockIsClearedWithItsUnsetBitsKept) {
  LinkFixture f;
  for (uint32_t n = 0; n < 32; ++n) {
    for (uint32_t w = 1; w < 8; ++w) f.Fetch(n, w) = 0xAAAAAAAA;
  }
  BuildFetchConstants(f.words.data(), f.record);
  for (uint32_t n = 0; n < 32; ++n) {
    EXPECT_EQ(f.Fetch(n, 0), 7u) << n;
    EXPECT_EQ(f.Fetch(n, 1), 0u) << n;
    for (uint32_t w : {2u, 4u, 6u}) EXPECT_EQ(f.Fetch(n, w), 0xAAAAAAA9u) << n << " word " << w;
    for (uint32_t w : {3u, 5u, 7u}) EXPECT_EQ(f.Fetch(n, w), 0xAAAAAAAAu) << n << " word " << w;
  }
}

TEST(FetchConstants, StreamsEnabledByExactlyOneGetAVertexConstant) {
  LinkFixture f;
  struct Case {
    uint32_t stream, enable, address, size;
    bool built;
    uint32_t sizeField;
  };
  // The size is stored in units of four bytes: 0x124 / 4 = 0x49. The last size, 0x3FFFFFFF / 4,
  // needs more than 24 bits and fills the field with ones. An enable of 2 counts as off.
  const Case cases[] = {
      {0, 1, 0x00123400, 0x00000124, true, 0x49},
      {1, 1, 0x00800000, 0, true, 0xFFFFFF},  // no size: the whole range
      {2, 2, 0x00400000, 0x100, false, 0},
      {3, 0, 0x00400000, 0x100, false, 0},
      {23, 1, 0x00000004, 0x3FFFFFFF, true, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    f.words[Stream(c.stream, 0)] = c.enable;
    f.words[Stream(c.stream, 1)] = c.address;
    f.words[Stream(c.stream, 8)] = c.size;
    // These bits lie outside the size and the two bits above it, and must survive the build.
    f.Fetch(c.stream, 3) = 0xF0000003;
  }
  BuildFetchConstants(f.words.data(), f.record);
  for (const Case& c : cases) {
    EXPECT_EQ(f.Fetch(c.stream, 1), c.built ? 1u : 0u) << c.stream;
    if (!c.built) continue;
    // The low two bits tell a vertex constant, 3, from a texture constant, 2, and from a cleared
    // entry, 1.
    EXPECT_EQ(f.Fetch(c.stream, 2), c.address | 3) << c.stream;
    EXPECT_EQ(Bits(f.Fetch(c.stream, 3), 2, 24), c.sizeField) << c.stream;
    EXPECT_EQ(Bits(f.Fetch(c.stream, 3), 26, 2), 3u) << c.stream;
    EXPECT_EQ(f.Fetch(c.stream, 3) & 0xF0000003, 0xF0000003) << c.stream;
  }
}

TEST(FetchConstants, OnlyTheFirstSixteenSamplersThatAreOnOrHaveAnAddressAreBuilt) {
  struct Case {
    uint32_t sampler, enable, address, format;
    bool built;
  };
  // An enable of 1 is enough without an address, and an address is enough while the enable is 0,
  // but an enable of 2 leaves the sampler out even with an address. Codes 0x103C and 0 give no
  // constant, so samplers 4 and 5 stay unbuilt though they are on.
  const Case cases[] = {
      {0, 1, 0, 0x100B, true},  {1, 0, 0x10000, 0x100B, true}, {2, 2, 0x10000, 0x100B, false}, {3, 0, 0, 0x100B, false},
      {4, 1, 0, 0x103C, false}, {5, 1, 0, 0x0000, false},      {15, 1, 0x20000, 0x1049, true},
  };
  LinkFixture f;
  for (const Case& c : cases) {
    f.words[Sampler(c.sampler, 0)] = c.enable;
    f.words[Sampler(c.sampler, 17)] = c.address;
    f.words[Sampler(c.sampler, 16)] = c.format;
  }
  // Sampler 16 would need block 32, one past the last. The check on blocks 0 to 15 would show a
  // number that wrapped round.
  for (uint32_t i = 16; i < 24; ++i) EnableSampler(f, i);
  BuildFetchConstants(f.words.data(), f.record);
  for (const Case& c : cases) EXPECT_EQ(f.Fetch(16 + c.sampler, 1), c.built ? 1u : 0u) << c.sampler;
  for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(f.Fetch(n, 1), 0u) << "samplers past 15 have no block, " << n;
}

TEST(FetchConstants, TextureConstantTakesItsFieldsFromTheSamplerAndTheFormat) {
  LinkFixture f;
  const uint32_t i = 3;
  EnableSampler(f, i, 0x102A);  // 2-10-10-10 with signed x, y, z
  uint32_t values[33] = {};
  values[1] = 1;  // addressing below 2: stored as it is
  values[2] = 7;  // addressing 7: the mode table's 5
  values[3] = 2;
  values[4] = 5;
  values[5] = 1;
  values[6] = 0;
  values[7] = 0xA;
  values[8] = 0x6;
  values[9] = 0x155;
  values[10] = 0x2AA;
  values[15] = 1;
  values[17] = 0x12345678;
  values[18] = 0x9ABCD123;
  values[19] = 1024;  // bytes per row
  values[20] = 0x1FFF;
  values[21] = 0x3FFE;
  values[22] = 2;
  values[23] = 1;
  values[26] = 6;
  values[27] = 3;
  values[28] = 5;
  for (uint32_t w = 1; w < 33; ++w) {
    // Field 16 already holds the format. Fields 11 to 14 are the border colour, left at zero so
    // that its flag stays clear.
    if (w != 16 && (w < 11 || w > 14)) f.words[Sampler(i, w)] = values[w];
  }
  f.words[991] = 1;
  const uint32_t block = 16 + i;
  f.Fetch(block, 3) = 0x00000F00;  // bits the constant leaves alone
  f.Fetch(block, 6) = 0x00000C00;
  BuildFetchConstants(f.words.data(), f.record);

  uint32_t d0 = f.Fetch(block, 2), d1 = f.Fetch(block, 3), d2 = f.Fetch(block, 4);
  uint32_t d3 = f.Fetch(block, 5), d4 = f.Fetch(block, 6), d5 = f.Fetch(block, 7);
  EXPECT_EQ(Bits(d0, 0, 2), 2u);
  EXPECT_EQ(Bits(d0, 2, 8), 0x15u);  // modes 1, 1, 1, 0
  EXPECT_EQ(Bits(d0, 10, 3), 6u);
  EXPECT_EQ(Bits(d0, 13, 3), 3u);
  EXPECT_EQ(Bits(d0, 16, 3), 5u);
  EXPECT_EQ(Bits(d0, 19, 1), 0u);
  EXPECT_EQ(Bits(d0, 20, 2), 2u);
  EXPECT_EQ(Bits(d0, 22, 9), 8u);  // 1024 bytes of 32-bit texels: 256, in units of 32
  EXPECT_EQ(Bits(d0, 31, 1), 1u);

  // The address keeps its top 20 bits, so the 0x678 of 0x12345678 is dropped and makes room for
  // the format.
  EXPECT_EQ(d1, 0x12345000u | 0xF00u | 7u);  // base address, kept bits 8-11, FMT_2_10_10_10
  // Width sits in the low half and height starts at bit 16: 0x3FFE << 16 is the same as 0x1FFF <<
  // 17.
  EXPECT_EQ(d2, 0x1FFFu | (0x1FFFu << 17));

  EXPECT_EQ(Bits(d3, 0, 1), 0u);
  // Four three-bit component selectors, the first one lowest; 0, 1, 2, 3 is the identity order.
  EXPECT_EQ(Bits(d3, 1, 12), 0u | 1u << 3 | 2u << 6 | 3u << 9);
  EXPECT_EQ(Bits(d3, 13, 6), 0u);
  EXPECT_EQ(Bits(d3, 19, 2), 1u);
  EXPECT_EQ(Bits(d3, 21, 2), 2u);
  EXPECT_EQ(Bits(d3, 23, 2), 2u);
  EXPECT_EQ(Bits(d3, 25, 3), 5u);
  EXPECT_EQ(Bits(d3, 28, 3), 5u);
  EXPECT_EQ(Bits(d3, 31, 1), 1u);

  // Fields 8, 7, 9 and 10 land here in that order, from bits 2, 6, 12 and 22; 0xC00 is the preset
  // that must survive.
  EXPECT_EQ(d4, 1u | 0x6u << 2 | 0xAu << 6 | 0xC00u | 0x155u << 12 | 0x2AAu << 22);

  EXPECT_EQ(Bits(d5, 0, 3), 0u);
  EXPECT_EQ(Bits(d5, 3, 2), 0u);
  EXPECT_EQ(Bits(d5, 11, 1), 1u);
  EXPECT_EQ(Bits(d5, 12, 20), 0x9ABCDu);
}

// Width in bits 0-12, height in bits 16-29, each whole: a texture one texel high keeps its row.
TEST(FetchConstants, TheSizeKeepsEveryBitOfTheHeight) {
  struct Case {
    uint32_t width, height;
  };
  // Sizes are stored as given, not less one: 64 x 1 gives 0x00010040. The last case fills all 13
  // and 14 bits.
  for (const Case& c : {Case{1, 1}, Case{2, 3}, Case{64, 1}, Case{0x1FFF, 0x3FFF}}) {
    LinkFixture f;
    EnableSampler(f, 0);
    f.words[Sampler(0, 20)] = c.width;
    f.words[Sampler(0, 21)] = c.height;
    BuildFetchConstants(f.words.data(), f.record);
    EXPECT_EQ(f.Fetch(16, 4), c.width | c.height << 16) << c.width << " x " << c.height;
  }
}

TEST(FetchConstants, BorderColourOfOpaqueWhiteIsFlagged) {
  struct Case {
    float colour[4];
    uint32_t flag;
  };
  // All four components must be 1. White with zero alpha is not flagged, nor is a colour that
  // lacks red.
  const Case cases[] = {{{1, 1, 1, 1}, 1}, {{1, 1, 1, 0}, 0}, {{0, 1, 1, 1}, 0}};
  for (const Case& c : cases) {
    LinkFixture f;
    EnableSampler(f, 0);
    for (uint32_t k = 0; k < 4; ++k) f.SetFloat(Sampler(0, 11 + k), c.colour[k]);
    // Preset ones show that the three-bit field is rewritten, not merged with what it held.
    f.Fetch(16, 7) = 0x7;
    BuildFetchConstants(f.words.data(), f.record);
    EXPECT_EQ(Bits(f.Fetch(16, 7), 0, 3), c.flag) << c.colour[3] << c.colour[0];
  }
}

TEST(FetchConstants, PitchIsCountedInTexelsOfTheFormat) {
  struct Case {
    uint32_t format, bytes, field;
  };
  // The field counts units of 32 texels: 1024 bytes are 256 texels of four bytes, which gives 8,
  // but 1024 texels of one byte, which gives 32.
  const Case cases[] = {
      {0x100B, 1024, 8}, {0x1000, 1024, 32}, {0x1014, 4096, 8}, {0x1010, 64, 0}, {0x1001, 0x10000, 0}};
  for (const Case& c : cases) {
    LinkFixture f;
    EnableSampler(f, 0, c.format);
    f.words[Sampler(0, 19)] = c.bytes;
    BuildFetchConstants(f.words.data(), f.record);
    EXPECT_EQ(Bits(f.Fetch(16, 2), 22, 9), c.field) << std::hex << c.format << " " << c.bytes;
  }
}

// Field 22 set to 4 marks the sampler as reading a render surface. The data format then comes from
// word 1322 instead of field 16, while the component order still follows the sampler's own format.
TEST(FetchConstants, SamplerOfARenderSurfaceTakesTheSurfaceWords) {
  LinkFixture f;
  EnableSampler(f, 2, 0x100E);  // 8-8-8-8, swizzle 2, 1, 0, 5
  f.words[Sampler(2, 22)] = 4;
  f.words[Sampler(2, 15)] = 1;
  f.words[Sampler(2, 23)] = 0;
  f.words[Sampler(2, 3)] = 1;
  f.words[Sampler(2, 5)] = 1;
  f.words[Sampler(2, 9)] = 0x3FF;
  f.words[1321] = 4;
  f.words[1322] = 0x1032;  // 32-bit float
  f.words[1323] = 6;
  f.words[1324] = 0xABCDE;
  f.Fetch(18, 6) = 0xFFFFFFFF;
  BuildFetchConstants(f.words.data(), f.record);
  uint32_t d0 = f.Fetch(18, 2), d1 = f.Fetch(18, 3), d3 = f.Fetch(18, 5), d5 = f.Fetch(18, 7);
  EXPECT_EQ(f.Fetch(18, 1), 1u);
  EXPECT_EQ(Bits(d0, 16, 3), 6u);
  EXPECT_EQ(Bits(d0, 19, 3), 2u);  // bit 20 set, 19 and 21 clear
  EXPECT_EQ(Bits(d0, 31, 1), 1u);
  EXPECT_EQ(Bits(d1, 0, 8), 36u);
  EXPECT_EQ(Bits(d3, 1, 12), 2u | 1u << 3 | 0u << 6 | 5u << 9);
  EXPECT_EQ(Bits(d3, 23, 2), 2u);
  EXPECT_EQ(Bits(d3, 28, 3), 3u);
  EXPECT_EQ(Bits(d3, 31, 1), 0u);
  // The whole word is cleared for a surface, preset bits 10 and 11 and the 0x3FF of field 9
  // included, where a plain texture keeps both.
  EXPECT_EQ(f.Fetch(18, 6), 0u);
  // Word 1324 is stored whole, while a plain texture's field 18 loses its low 12 bits.
  EXPECT_EQ(Bits(d5, 12, 20), 0xABCDEu);
  EXPECT_EQ(Bits(d5, 3, 6), 6u);
  EXPECT_EQ(Bits(d5, 9, 3), 0u);
}

TEST(FetchConstants, SamplerReplacesTheStreamThatSharesItsBlock) {
  LinkFixture f;
  f.words[Stream(16, 0)] = 1;
  f.words[Stream(16, 1)] = 0x00440000;
  f.words[Stream(16, 8)] = 0x00000F00;  // lands in bits 8-11 of word 3
  f.words[Stream(17, 0)] = 1;
  f.words[Stream(17, 1)] = 0x00880000;
  EnableSampler(f, 0);
  f.words[Sampler(0, 17)] = 0x00500000;
  BuildFetchConstants(f.words.data(), f.record);
  EXPECT_EQ(f.Fetch(16, 1), 1u);
  EXPECT_EQ(Bits(f.Fetch(16, 2), 0, 2), 2u);
  // Bits 8-11 still hold the stream's size, since a texture constant leaves them alone: the stream
  // is written first and the sampler over it. The other order would leave the vertex constant in
  // place.
  EXPECT_EQ(f.Fetch(16, 3), 0x00500000u | 0xF00u | 6u);
  EXPECT_EQ(f.Fetch(17, 2), 0x00880003u);  // the stream alone keeps its constant
}

}  // namespace
}  // namespace zrv::test::link
