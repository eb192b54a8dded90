// The compare words of calls: every argument word counts, calls that write the same packet share a word, and no call
// takes a word that the stream gives a meaning of its own.
#include <gmock/gmock.h>

#include <bit>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "opengl/layers/g3/vetch/attribute_calls.h"
#include "opengl/layers/g3/vetch/vetch_state.h"

namespace zrv::gl {
namespace {

using Floats3 = std::array<GLfloat, 3>;

TEST(G3VetchWords, EveryComponentOfAPositionCounts) {
  const uint32_t base = G3VetchVertexCall(Floats3{1, 2, 3}).Word();
  for (const Floats3& other : {Floats3{-1, 2, 3}, Floats3{1, -2, 3}, Floats3{1, 2, -3}, Floats3{2, 1, 3}}) {
    EXPECT_NE(G3VetchVertexCall(other).Word(), base);
  }
  // The same values with another component count are another command.
  EXPECT_NE(G3VetchVertexCall(std::array<GLfloat, 4>{1, 2, 3, 1}).Word(), base);
  EXPECT_NE(G3VetchNormalCall(Floats3{1, 2, 3}).Word(), base);
}

// Any one bit of any argument word counts, the high bits of the last one too: a float's sign and exponent and a packed
// colour's alpha, whose changes the bits that keep a word off the stream's own once hid in about half of all calls.
TEST(G3VetchWords, EveryBitOfEveryArgumentWordCounts) {
  const auto flipped = [](auto values, size_t component, uint32_t bit) {
    using T = typename decltype(values)::value_type;
    if constexpr (std::is_same_v<T, GLubyte>) {
      values[component] ^= static_cast<GLubyte>(1u << bit % 8);
    } else {
      values[component] = std::bit_cast<T>(std::bit_cast<uint32_t>(values[component]) ^ 1u << bit);
    }
    return values;
  };
  const auto expectEveryBitCounts = [&](auto word, auto values, uint32_t bits) {
    const uint32_t base = word(values);
    for (size_t component = 0; component < values.size(); ++component) {
      for (uint32_t bit = 0; bit < bits; ++bit) {
        EXPECT_NE(word(flipped(values, component, bit)), base) << "component " << component << ", bit " << bit;
      }
    }
  };
  for (int k = 0; k < 16; ++k) {
    const auto f = static_cast<float>(k);
    expectEveryBitCounts([](const Floats3& v) { return G3VetchVertexCall(v).Word(); },
                         Floats3{0.25f * f - 1, 0.5f + 0.125f * f, 0.002f * f + 0.001f}, 32);
    expectEveryBitCounts([](const Floats3& n) { return G3VetchNormalCall(n).Word(); },
                         Floats3{0.0f, 0.6f - 0.01f * f, 0.8f}, 32);
    expectEveryBitCounts([](const std::array<GLfloat, 4>& c) { return G3VetchColorCall(c).Word(); },
                         std::array<GLfloat, 4>{0.003f * f, 1.0f - 0.004f * f, 0.5f, 0.25f + 0.002f * f}, 32);
    expectEveryBitCounts([](const std::array<GLubyte, 4>& c) { return G3VetchColorCall(c).Word(); },
                         std::array<GLubyte, 4>{static_cast<GLubyte>(16 * k), 234, 17, static_cast<GLubyte>(255 - k)},
                         8);
  }
}

TEST(G3VetchWords, CallsThatWriteOnePacketShareAWord) {
  EXPECT_EQ(G3VetchColorCall(std::array<GLubyte, 3>{1, 2, 3}).Word(),
            G3VetchColorCall(std::array<GLubyte, 4>{1, 2, 3, 255}).Word());
  EXPECT_EQ(G3VetchTexCoordCall(std::array<GLfloat, 1>{0.5f}).Word(),
            G3VetchTexCoordCall(std::array<GLfloat, 2>{0.5f, 0.0f}).Word());
  EXPECT_EQ(G3VetchVertexCall(std::array<GLint, 3>{1, 2, 3}).Word(), G3VetchVertexCall(Floats3{1, 2, 3}).Word());
  EXPECT_EQ(G3VetchColorCall(std::array<GLdouble, 3>{0.25, 0.5, 1}).Word(),
            G3VetchColorCall(Floats3{0.25f, 0.5f, 1}).Word());
}

TEST(G3VetchWords, IntegerComponentsScaleByTheirWidth) {
  EXPECT_EQ(G3VetchComponent<GLubyte>(255), 1.0f);
  EXPECT_EQ(G3VetchComponent<GLushort>(65535), 1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLbyte>(127), 1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLbyte>(-128), -1.0f);
  EXPECT_FLOAT_EQ(G3VetchComponent<GLshort>(0), 1.0f / 65535);
}

TEST(G3VetchWords, NoHashTakesAWordOfTheStream) {
  for (uint32_t word : {0u, 9u, 0x80000004u, kG3VetchWordEnd, kG3VetchNoAttributePatch, kVetchMarkerGroup,
                        kVetchMarkerEnd, kVetchMarkerNextRecording, kVetchMarkerInvalid}) {
    EXPECT_TRUE(G3VetchIsReserved(word)) << word;
    EXPECT_FALSE(G3VetchIsReserved(G3VetchWordOf(word))) << word;
  }
  // The colour whose hash once fell on a group marker.
  EXPECT_FALSE(G3VetchIsReserved(G3VetchColorCall(std::array<GLubyte, 4>{250, 234, 234, 234}).Word()));
}

// The compare entries form a call's word straight from its values, the record entries from its packet: the two must
// agree for every command family and argument type, or no recorded call would ever match.
TEST(G3VetchWords, CompareWordsEqualThoseOfTheRecordedPackets) {
  EXPECT_EQ(G3VetchColorWord(std::array<GLubyte, 3>{1, 2, 3}),
            G3VetchColorCall(std::array<GLubyte, 3>{1, 2, 3}).Word());
  EXPECT_EQ(G3VetchColorWord(std::array<GLubyte, 4>{250, 234, 234, 234}),
            G3VetchColorCall(std::array<GLubyte, 4>{250, 234, 234, 234}).Word());
  EXPECT_EQ(G3VetchColorWord(std::array<GLshort, 4>{-7, 0, 300, 32767}),
            G3VetchColorCall(std::array<GLshort, 4>{-7, 0, 300, 32767}).Word());
  EXPECT_EQ(G3VetchColorWord(Floats3{0.25f, 0.5f, 1}), G3VetchColorCall(Floats3{0.25f, 0.5f, 1}).Word());
  EXPECT_EQ(G3VetchNormalWord(std::array<GLbyte, 3>{-1, 5, 127}),
            G3VetchNormalCall(std::array<GLbyte, 3>{-1, 5, 127}).Word());
  EXPECT_EQ(G3VetchNormalWord(std::array<GLdouble, 3>{0.5, -2, 3}),
            G3VetchNormalCall(std::array<GLdouble, 3>{0.5, -2, 3}).Word());
  EXPECT_EQ(G3VetchTexCoordWord(std::array<GLfloat, 1>{0.5f}),
            G3VetchTexCoordCall(std::array<GLfloat, 1>{0.5f}).Word());
  EXPECT_EQ(G3VetchTexCoordWord(std::array<GLint, 3>{1, 2, 3}),
            G3VetchTexCoordCall(std::array<GLint, 3>{1, 2, 3}).Word());
  EXPECT_EQ(G3VetchTexCoordWord(std::array<GLdouble, 4>{1, 2, 3, 4}),
            G3VetchTexCoordCall(std::array<GLdouble, 4>{1, 2, 3, 4}).Word());
  EXPECT_EQ(G3VetchVertexWord(std::array<GLshort, 2>{-3, 4}), G3VetchVertexCall(std::array<GLshort, 2>{-3, 4}).Word());
  EXPECT_EQ(G3VetchVertexWord(Floats3{1, 2, 3}), G3VetchVertexCall(Floats3{1, 2, 3}).Word());
  EXPECT_EQ(G3VetchVertexWord(std::array<GLdouble, 4>{1, 2, 3, 0.5}),
            G3VetchVertexCall(std::array<GLdouble, 4>{1, 2, 3, 0.5}).Word());
}

// Any one or two bits flipped anywhere in two or three words give another word, for the word of either generation: a
// mix whose steps let a change to one word be undone by a change to the next, as a top bit that only reaches one bit of
// the next step does, would replay the old picture for changed data.
TEST(G3VetchWords, NoTwoBitFlipsInTwoOrThreeWordsLeaveTheWord) {
  const auto bits = [](float f) { return std::bit_cast<uint32_t>(f); };
  const std::vector<std::vector<uint32_t>> bases = {
      {0, 0},
      {0x00020924, bits(1)},
      {bits(-0.45f), bits(0.25f)},
      {0, 0, 0},
      {0x00020924, bits(1), bits(2)},
      {bits(0.5f), bits(-0.882f), bits(0.003f)},
      {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF},
  };
  const std::pair<const char*, uint32_t (*)(std::span<const uint32_t>)> words[] = {
      {"second generation", [](std::span<const uint32_t> w) { return VetchHash(w); }},
      {"third generation", [](std::span<const uint32_t> w) { return G3VetchWord(w); }},
  };
  for (const auto& [name, word] : words) {
    for (const std::vector<uint32_t>& base : bases) {
      const uint32_t expected = word(base);
      const auto n = static_cast<uint32_t>(32 * base.size());
      uint32_t same = 0;
      for (uint32_t a = 0; a < n; ++a) {
        for (uint32_t b = a; b < n; ++b) {
          std::vector<uint32_t> flipped = base;
          flipped[a / 32] ^= 1u << a % 32;
          if (b != a) flipped[b / 32] ^= 1u << b % 32;
          if (word(flipped) == expected && same++ < 4) {
            ADD_FAILURE() << name << ": bits " << a << " and " << b << " of " << base.size() << " words";
          }
        }
      }
      EXPECT_EQ(same, 0u) << name << ", " << base.size() << " words";
    }
  }
}

// Every value a hash can take comes out as a word that neither this layer nor the core gives this stream a meaning of,
// and values that differ outside the two bits that every word has set keep apart.
TEST(G3VetchWords, EveryHashValueIsKeptOffTheStreamsOwnWords) {
  std::vector<uint32_t> values = {0,          9,          10,         0x80000000, 0x80000009, 0x8000000A,
                                  0x927,      0x92B,      0x0815DEAD, 0x13131313, 0xEAEAEAEA, 0xEBEBEBEB,
                                  0xDEADBEAF, 0x5EC00000, 0x5ECFFFFF, 0x5EBFFFFF, 0x5ED00000, 0xFFFFFFFF};
  for (uint64_t value = 0; value <= UINT32_MAX; value += 0x10001) values.push_back(static_cast<uint32_t>(value));
  for (uint32_t value : values) {
    const uint32_t word = G3VetchWordOf(value);
    EXPECT_FALSE(G3VetchIsReserved(word) || IsVetchMarker(word)) << std::hex << value;
    EXPECT_EQ(word & ~kG3VetchHashBits, value & ~kG3VetchHashBits) << std::hex << value;
  }
}

}  // namespace
}  // namespace zrv::gl
