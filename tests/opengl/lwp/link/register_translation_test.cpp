/*
 * Checks the step that turns state words into the register words of a link record, and the refresh
 * of literal constants that come from state. SetRegisterField places one value through a row of
 * LwpRegisterFieldTable; TranslateRegisters works over the whole set, copying some state words
 * unchanged and computing other fields, such as formats, products and fixed-point numbers.
 * Registers are often preset with a pattern, so that a stray write shows. Where copied and
 * computed fields can share a register word, CopiedBits masks out the copied ones. The last test
 * also runs BuildFetchConstants on the same record and compares the two results.
 */
#include "opengl/lwp/link/register_translation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "opengl/lwp/link/fetch_constants.h"
#include "opengl/lwp/link/register_fields.h"
#include "tests/opengl/lwp/link/link_fixture.h"

namespace zrv::test::link {
namespace {

using gl::link::RefreshStateConstants;
using gl::link::SetRegisterField;
using gl::link::TranslateRegisters;

TEST(RegisterFields, SettingAFieldChangesOnlyItsBits) {
  LinkFixture f;
  f.Register(3, 0) = 0xFFFFFFFF;
  SetRegisterField(f.record, 1358, 0x3F);  // bits 8-12
  EXPECT_EQ(f.Register(3, 0), 0xFFFFFFFFu);
  SetRegisterField(f.record, 1358, 0x02);
  // Clearing bits 8-12 gives 0xFFFFE0FF, and 2 << 8 then puts 0x200 back.
  EXPECT_EQ(f.Register(3, 0), 0xFFFFE2FFu);
  SetRegisterField(f.record, 1366, 0);  // bit 31
  EXPECT_EQ(f.Register(3, 0), 0x7FFFE2FFu);
  // 0x12345 is wider than the field and is cut to its low 16 bits, 0x2345.
  SetRegisterField(f.record, 1372, 0x12345);  // bits 16-31 of word 2
  EXPECT_EQ(f.Register(3, 2), 0x23450000u);

  // Rows that name no field, and numbers past the table, leave every block alone.
  LinkFixture untouched;
  for (uint32_t field : {0u, 1u, 2u, 1333u, 1487u, 1488u, 100000u}) SetRegisterField(f.record, field, 0xFFFFFFFF);
  for (uint32_t b = 0; b < gl::kLwpRegisterBlocks; ++b) {
    for (uint32_t w = 0; w < gl::kLwpRegisterBlockLengths[b]; ++w) {
      // Block 3 of f was written above, so it no longer matches a fresh fixture.
      if (b == 3) continue;
      EXPECT_EQ(f.Register(b, w), untouched.Register(b, w)) << b << " " << w;
    }
  }
  // A field number is a row of the table, and for a direct copy also the number of the state word:
  // word 4 goes to the field that starts at bit 16.
  EXPECT_EQ(gl::LwpRegisterFieldTable[4].shift, 16u);
}

// The state words that the link stores unchanged into their own fields, written out apart from its own table, so that a
// word that the table leaves out or adds shows; a-b stands for every number from a to b.
constexpr std::string_view kDirectCopyList =
    "1041, 1042, 1013, 1012, 1011, 1010, 1015, 29, 31, 32, 34, 53, 56, 54, 55, 33, 108-113, 60-63, 1044, 1020, 955, "
    "954, 956, 42, 43, 44, 14, 992-1007, 9-12, 130, 131, 132, 50, 51, 52, 138-153, 37, 18, 19, 20, 45, 41, 38, 40, 39, "
    "49, 46, 48, 47, 3, 7, 5, 4, 8, 6, 15, 13, 128, 28, 58, 1008, 35, 57, 1009, 36, 68, 73, 78, 83, 88, 93, 69-72, "
    "74-77, 79-82, 84-87, 89-92, 94-97, 107, 67, 98, 64, 65, 66, 947, 948, 114-122, 16, 17, 957, 946, 1319, 951, 952, "
    "953, 101, 102, 124-127, 1055, 1054, 1299-1317, 1324, 21-27, 103, 104, 106, 105";

// Expands the list in its own order with both ends of a range included, so 108-113 adds six
// numbers. std::stoul skips the space after a comma, so items need no trimming; an item that does
// not start with a number would throw.
std::vector<uint32_t> DirectCopyWords() {
  std::vector<uint32_t> words;
  std::istringstream list{std::string(kDirectCopyList)};
  for (std::string item; std::getline(list, item, ',');) {
    const size_t dash = item.find('-');
    const uint32_t first = std::stoul(item.substr(0, dash));
    const uint32_t last = dash == std::string::npos ? first : std::stoul(item.substr(dash + 1));
    for (uint32_t n = first; n <= last; ++n) words.push_back(n);
  }
  return words;
}

// The bits of a register word that hold direct copies of state words.
uint32_t CopiedBits(uint32_t block, uint32_t word) {
  // State words that a test leaves at zero are copied too and clear their fields. A test that
  // presets such a register word has to keep these bits out of its comparison.
  uint32_t bits = 0;
  for (uint32_t n : DirectCopyWords()) {
    const gl::LwpRegisterField& row = gl::LwpRegisterFieldTable[n];
    // Masks are stored in place within the register word, so they join without shifting.
    if (row.block == block && row.word == word) bits |= row.mask;
  }
  return bits;
}

TEST(RegisterTranslation, DirectCopiesLandInTheirFields) {
  LinkFixture f;
  // Words 3 and 4 share register word 1 of block 4, at bits 0-3 and 16-19.
  f.words[3] = 0x5;
  f.words[4] = 0xFA;  // only the field's four bits are kept
  f.words[9] = 0xCAFEF00D;
  f.Register(4, 1) = 0x0000F0F0;
  TranslateRegisters(f.words.data(), f.record);
  EXPECT_EQ(f.Register(4, 1) & 0x000F000F, 0x000A0005u);
  // Bit 13 of the preset 0xF0F0 is cleared because state word 2 is zero here.
  EXPECT_EQ(f.Register(4, 1) & ~CopiedBits(4, 1), 0x0000D080u);  // bit 13 belongs to a computed field
  EXPECT_EQ(f.Register(2, 5), 0xCAFEF00Du);
}

// Every word of the list has bits of its own in a block that reaches the chip, and no later step overwrites them:
// each field reads back the low bits of its word, whatever the other words hold.
TEST(RegisterTranslation, EveryDirectCopyReadsBackFromAFieldOfItsOwn) {
  const std::vector<uint32_t> copies = DirectCopyWords();
  // The count catches a number lost from the list or entered twice.
  ASSERT_EQ(copies.size(), 200u);
  for (uint32_t seed : {0x9E3779B9u, 0x85EBCA6Bu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(seed);
    LinkFixture f;
    // Values are mixed from the word's number, so that a copy from the wrong word can show. The
    // all-ones round starts the registers at zero instead, so a field left unwritten reads back as
    // zero.
    for (uint32_t n : copies) f.words[n] = seed == 0xFFFFFFFF ? seed : (n + 1) * seed ^ (n << 7);
    for (uint32_t b = 0; b < gl::kLwpRegisterBlocks; ++b) {
      for (uint32_t w = 0; w < gl::kLwpRegisterBlockLengths[b]; ++w) f.Register(b, w) = ~seed;
    }
    TranslateRegisters(f.words.data(), f.record);
    for (uint32_t n : copies) {
      const gl::LwpRegisterField& row = gl::LwpRegisterFieldTable[n];
      // An empty mask would turn the comparison at the end into 0 == 0 and pass for a row that
      // names no field.
      ASSERT_NE(row.mask, 0u) << n;
      EXPECT_NE(row.block, 1u) << n << ": block 1 is never loaded";
      EXPECT_FALSE(row.block == 0 && row.word == 7) << n << ": not written inline";
      // mask >> shift is a run of ones as wide as the field, so a wider state word is expected to
      // be cut to it.
      EXPECT_EQ((f.Register(row.block, row.word) & row.mask) >> row.shift, f.words[n] & (row.mask >> row.shift)) << n;
    }
  }
}

TEST(RegisterTranslation, RenderTargetsTakeTheirSurfaceFormat) {
  struct Case {
    uint32_t target, enable, code;
    uint32_t expected;  // from a register word of 0x0000FF00
  };
  // Enable and format words step by 7 from one target to the next, but the register words are not
  // evenly spaced.
  const uint32_t enableWords[] = {1013, 1020, 1027, 1034};
  const uint32_t formatWords[] = {1014, 1021, 1028, 1035};
  const uint32_t registerWords[] = {2, 15, 17, 19};
  // The format goes to bits 8-13 while bits 14 and 15 stay: 0xFF00 becomes 0xC000 | 4 << 8 =
  // 0xC400 for 5-6-5, and 0xC000 | 26 << 8 = 0xDA00 for 16-16-16-16.
  const Case cases[] = {
      {0, 1, 0x2000, 0x0008C400},  // FMT_5_6_5, bit 19 set
      {1, 1, 0x200A, 0x0000DA00},  // FMT_16_16_16_16, bit 19 clear
      {2, 0, 0x2000, 0x0000FF00},  // off: untouched
      {3, 1, 0x3000, 0x0008FF00},  // not a surface code: bit 19 only
  };
  for (const Case& c : cases) {
    LinkFixture f;
    f.words[enableWords[c.target]] = c.enable;
    f.words[formatWords[c.target]] = c.code;
    f.Register(0, registerWords[c.target]) = 0x0000FF00;
    TranslateRegisters(f.words.data(), f.record);
    EXPECT_EQ(f.Register(0, registerWords[c.target]), c.expected) << c.target;
  }
  // The disabled case in the table starts with bit 19 clear. Here the bit starts set, and a
  // disabled target must not clear it either.
  LinkFixture f;
  f.words[1013] = 0;
  f.Register(0, 2) = 0x00080000;
  TranslateRegisters(f.words.data(), f.record);
  EXPECT_EQ(f.Register(0, 2), 0x00080000u);
}

// The depth format is translated while a depth surface's address is set.
TEST(RegisterTranslation, DepthFormatFollowsTheDepthWords) {
  struct Case {
    uint32_t address, format, field;
  };
  // The address is zero in the last case, so the field keeps the ones it was preset with.
  const Case cases[] = {{0x40000, 0x3000, 24}, {0x40000, 0x3004, 23}, {0x1000, 0x3001, 22}, {0, 0x3000, 0x3F}};
  for (const Case& c : cases) {
    LinkFixture f;
    f.words[29] = c.address;
    f.words[30] = c.format;
    f.Register(0, 4) = 0xFFFFFFFF;
    TranslateRegisters(f.words.data(), f.record);
    EXPECT_EQ(Bits(f.Register(0, 4), 8, 6), c.field) << c.format;
    // Forcing the format and the copied fields to ones leaves just the bits that the translation
    // must not touch, and those must still be ones.
    EXPECT_EQ(f.Register(0, 4) | 0x3F00 | CopiedBits(0, 4), 0xFFFFFFFFu);
  }
}

TEST(RegisterTranslation, SurfaceSizeIsTheProductOfItsWordsInTwentySevenBits) {
  struct Case {
    uint32_t a, b, expected;
  };
  // 0x4000000 * 4 is 2^28, which has nothing in its low 27 bits, so the field becomes 0. The top
  // five bits stay as preset.
  const Case cases[] = {{0x100, 3, 0xF8000300}, {0x4000000, 4, 0xF8000000}, {0x7FFFFFF, 1, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    LinkFixture f;
    f.words[1041] = c.a;
    f.words[1042] = c.b;
    f.Register(0, 6) = 0xF8000000;
    TranslateRegisters(f.words.data(), f.record);
    EXPECT_EQ(f.Register(0, 6) & ~CopiedBits(0, 6), c.expected & ~CopiedBits(0, 6)) << c.a;
  }
}

TEST(RegisterTranslation, ClearColourIsPackedForRenderTargetZero) {
  struct Case {
    uint32_t enable, code;
    float colour[4];
    uint32_t word8, word9;
  };
  // The two register words take eight bytes of the repeated pattern, so a two-byte element appears
  // four times and a four-byte one twice. An element that cannot be packed or is too long clears
  // both words, while a disabled clear leaves them as they were.
  const Case cases[] = {
      {1, 0x2000, {1, 0, 1, 0}, 0xF81FF81F, 0xF81FF81F},
      {1, 0x200A, {1, 0, 0, 1}, 0x0000FFFF, 0xFFFF0000},
      {1, 0x2024, {0.5f, 0, 0, 0}, 0x3F000000, 0x3F000000},
      {1, 0x2026, {1, 1, 1, 1}, 0, 0},  // sixteen bytes do not fit
      {1, 0x3000, {1, 1, 1, 1}, 0, 0},  // no data format
      {0, 0x2000, {1, 1, 1, 1}, 0x11111111, 0x22222222},
  };
  for (const Case& c : cases) {
    LinkFixture f;
    // Word 1008 decides whether the colour is packed. The enable of render target 0, word 1013,
    // stays zero throughout and has no say, though the format comes from that target's word 1014.
    f.words[1008] = c.enable;
    f.words[1014] = c.code;
    for (uint32_t k = 0; k < 4; ++k) f.SetFloat(1016 + k, c.colour[k]);
    f.Register(0, 8) = 0x11111111;
    f.Register(0, 9) = 0x22222222;
    TranslateRegisters(f.words.data(), f.record);
    EXPECT_EQ(f.Register(0, 8), c.word8) << std::hex << c.code;
    EXPECT_EQ(f.Register(0, 9), c.word9) << std::hex << c.code;
  }
}

TEST(RegisterTranslation, ValuesTheChipKeepsInItsOwnForms) {
  LinkFixture f;
  f.words[35] = 1;
  f.SetFloat(33, 1.0f);
  f.words[1043] = 1;
  f.words[2] = 1;
  f.words[1056] = 0;
  f.SetFloat(100, 8192.0f);
  f.SetFloat(950, -1.0f);
  f.words[1319] = 1;
  f.words[1320] = 0;
  // Bits 6 and 7 start clear, so the 3 expected there must have been written.
  f.Register(4, 2) = 0xFFFFFF3F;
  TranslateRegisters(f.words.data(), f.record);
  // Word 33 takes the form that ExponentMantissa gives: 1.0 is scale 2 with mantissa 2^26. With
  // word 35 at zero, as in g below, the register keeps its preset.
  EXPECT_EQ(f.Register(0, 11), 0x24000000u);
  EXPECT_EQ(Bits(f.Register(3, 2), 16, 16), 0xFFFFu);
  EXPECT_EQ(f.Register(4, 1) & 0x20002000, 0x20002000u);
  EXPECT_EQ(f.Register(4, 2) | CopiedBits(4, 2), 0xFFFFFFFFu);  // (0 - 1) mod 4 = 3
  EXPECT_EQ(f.Register(5, 0), 0x7FFE7FFEu);                     // 2047.875 * 16 in both halves
  EXPECT_EQ(f.Register(5, 2) & 0xFFFF, 0xFFF8u);                // -16 shifted as an unsigned word
  EXPECT_EQ(Bits(f.Register(6, 1), 0, 3), 7u);

  LinkFixture g;
  g.words[35] = 0;
  g.Register(0, 11) = 0x1234;
  g.words[2] = 0;
  g.Register(4, 1) = 0xFFFFFFFF;
  g.words[1056] = 2;
  g.SetFloat(100, -10000.0f);
  g.SetFloat(950, 2.0f);
  TranslateRegisters(g.words.data(), g.record);
  EXPECT_EQ(g.Register(0, 11), 0x1234u);
  EXPECT_EQ(g.Register(3, 2) >> 16, 0u);
  EXPECT_EQ(g.Register(4, 1) & 0x20002000, 0u);
  EXPECT_EQ(Bits(g.Register(4, 2), 6, 2), 1u);
  // -10000 saturates at -2048, and -2048 * 16 = -32768 is 0x8000 in each half.
  EXPECT_EQ(g.Register(5, 0), 0x80008000u);
  // 2.0 * 16 = 32, shifted right by one, is 16. The same steps take -1.0 to 0x7FFFFFF8, of which
  // the low half is kept.
  EXPECT_EQ(g.Register(5, 2) & 0xFFFF, 16u);
}

TEST(RegisterTranslation, TheLastSamplerOfARenderSurfaceDescribesIt) {
  LinkFixture f;
  auto sampler = [&](uint32_t k, uint32_t field) -> uint32_t& { return f.words[154 + 33 * k + field]; };
  // Field 22 at 4 marks both as samplers of a render surface. Samplers past 15 count here too,
  // although they get no fetch constant.
  for (uint32_t k : {5u, 20u}) {
    sampler(k, 0) = 1;
    sampler(k, 22) = 4;
    sampler(k, 16) = 0x1032;
    sampler(k, 17) = 0xDEAD0000 + k;
  }
  sampler(5, 20) = 7;
  sampler(20, 20) = 100;
  sampler(20, 21) = 50;
  sampler(20, 16) = 0x1006;  // FMT_5_6_5
  sampler(9, 0) = 1;         // an ordinary texture: no say
  sampler(9, 17) = 0x1111;
  f.words[1322] = 0x1006;  // a texture code, as the fetch constants read it: FMT_5_6_5
  f.words[1321] = 2;
  f.Register(6, 31) = 0x00070000;
  f.Register(6, 27) = 0xFFFFFFFF;
  f.Register(6, 28) = 5;
  f.Register(6, 29) = 6;
  f.Register(6, 30) = 0xF8000000;
  TranslateRegisters(f.words.data(), f.record);
  EXPECT_EQ(f.Register(6, 24), 100u | 50u << 16);
  // 100 * 50 = 5000 goes into the low bits, and the top five keep their preset.
  EXPECT_EQ(f.Register(6, 30), 0xF8000000u | 5000u);
  EXPECT_EQ(f.Register(6, 26), 0xDEAD0014u);
  // The format goes to bits 8-13, and the preset in bits 16-18 is cleared.
  EXPECT_EQ(f.Register(6, 31), 4u << 8);
  EXPECT_EQ(f.Register(6, 27), 0x11E884FCu);  // FMT_5_6_5, one sample in both counts
  EXPECT_EQ(f.Register(6, 28), 0u);
  EXPECT_EQ(f.Register(6, 29), 0u);
}

TEST(RegisterTranslation, StateSourcedConstantsTakeTheirStateWord) {
  LinkFixture f;
  // After the block's length come 32 vectors of four values, one word with a bit for each vector
  // in use, then a source and a tag for each value: 128 + 1 + 128 + 128 words.
  uint32_t* literals = f.record.blocks[gl::kLwpLiteralBlock] + 1;
  auto set = [&](uint32_t v, uint32_t c, uint32_t value, uint32_t source, uint32_t tag) {
    literals[4 * v + c] = value;
    literals[129 + 4 * v + c] = source;
    literals[257 + 4 * v + c] = tag;
  };
  // Vectors 2 and 31 are in use. A value is replaced when its vector is in use, the low byte of
  // its tag is 1 and its source lies within the state words; 0x101 passes because its upper bits
  // are ignored.
  literals[128] = 1u << 2 | 1u << 31;
  set(2, 0, 10, 1016, 0x101);  // taken
  set(2, 1, 11, 1017, 3);      // not from state
  set(2, 2, 12, 1018, 0x100);  // low byte 0
  set(2, 3, 13, 5000, 1);      // past the state words
  set(3, 0, 14, 1016, 1);      // vector not in use
  set(31, 3, 15, 1019, 1);     // taken
  f.SetFloat(1016, 0.25f);
  f.SetFloat(1019, -3.0f);
  RefreshStateConstants(f.words.data(), f.record);
  EXPECT_EQ(literals[8], std::bit_cast<uint32_t>(0.25f));
  EXPECT_EQ(literals[9], 11u);
  EXPECT_EQ(literals[10], 12u);
  EXPECT_EQ(literals[11], 13u);
  EXPECT_EQ(literals[12], 14u);
  // Index 127 is 4 * 31 + 3, the last value, right before the word of use bits.
  EXPECT_EQ(literals[127], std::bit_cast<uint32_t>(-3.0f));
}

}  // namespace
}  // namespace zrv::test::link

namespace zrv::test::link {
namespace {

TEST(RegisterTranslation, ASurfaceSamplerAndItsFetchConstantReadOneFormat) {
  for (uint32_t code : {0x1006u, 0x1032u, 0x100Eu}) {
    SCOPED_TRACE(code);
    LinkFixture f;
    f.words[154 + 33 * 3] = 1;
    f.words[154 + 33 * 3 + 22] = 4;
    f.words[154 + 33 * 3 + 16] = code;
    // The sampler and word 1322 carry the same code, so the register field at bits 8-13 must match
    // the low bits of word 3 in fetch block 19.
    f.words[1322] = code;
    f.words[1321] = 1;
    gl::link::TranslateRegisters(f.words.data(), f.record);
    gl::link::BuildFetchConstants(f.words.data(), f.record);
    EXPECT_EQ(Bits(f.Register(6, 31), 8, 6), Bits(f.Fetch(16 + 3, 3), 0, 6));
    // Two formats left untranslated would both read 0 and pass as equal.
    EXPECT_NE(Bits(f.Register(6, 31), 8, 6), 0u);
  }
}

}  // namespace
}  // namespace zrv::test::link
