// A vertex that an index fetches again is transformed once only where it holds the same values, bit for bit, as the
// vertex that the index fetched first; and a vertex that holds the values of one before it, whatever its index, is
// transformed once where the engine's result depends on nothing but the vertex.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/adapter/engine/draw.h"

namespace sim {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

DrawVertex At(float x, float red = 1) {
  DrawVertex vertex;
  vertex.position = {x, 0, 0, 1};
  vertex.colour = {red, 0, 0, 1};
  return vertex;
}

TEST(IndexReuse, TakesTheFirstVertexOfAnIndexOnlyWhereItsValuesAreTheSame) {
  Draw draw;
  draw.indices = {0, 1, 0, 2, 1, 0, 0};
  // The second fetch of index 1 brings another colour, as a current value changed between them would; index 0's
  // third fetch brings -0 for 0, which compares equal as a float but is not the same value to an engine.
  draw.vertices = {At(0), At(1), At(0), At(2), At(1, 0.5f), At(-0.0f), At(-0.0f)};
  EXPECT_THAT(draw.FirstOfEachIndex(), ElementsAre(0, 1, 0, 3, 4, 5, 5));

  // Without indices, or with indices that do not go with the vertices, each vertex stands alone.
  draw.indices.clear();
  EXPECT_THAT(draw.FirstOfEachIndex(), IsEmpty());
  draw.indices = {0, 0};
  EXPECT_THAT(draw.FirstOfEachIndex(), IsEmpty());
}

TEST(AlikeReuse, TakesTheFirstVertexWithTheSameValuesWhateverItsIndex) {
  Draw draw;
  draw.vertices = {At(0), At(1), At(0), At(2), At(1, 0.5f), At(-0.0f), At(-0.0f), At(1)};
  EXPECT_THAT(draw.FirstOfEachAlike(), ElementsAre(0, 1, 0, 3, 4, 5, 5, 1));
  // Indices do not part vertices that hold the same values.
  draw.indices = {0, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_THAT(draw.FirstOfEachAlike(), ElementsAre(0, 1, 0, 3, 4, 5, 5, 1));
  draw.vertices.clear();
  EXPECT_THAT(draw.FirstOfEachAlike(), IsEmpty());
}

TEST(AlikeReuse, FindsEachSetOfValuesAmongManyThatDifferInABitAnywhere) {
  // Vertices that differ in one bit of one word of any of their vectors, each drawn three times in turn.
  Draw draw;
  std::vector<uint32_t> expected;
  constexpr uint32_t kWords = sizeof(DrawVertex) / sizeof(uint32_t);
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t n = 0; n < 2 * kWords; ++n) {
      DrawVertex vertex;
      uint32_t word = 0;
      std::memcpy(&word, reinterpret_cast<const uint8_t*>(&vertex) + 4 * (n % kWords), sizeof word);
      word ^= 1u << (n / kWords * 31);
      std::memcpy(reinterpret_cast<uint8_t*>(&vertex) + 4 * (n % kWords), &word, sizeof word);
      draw.vertices.push_back(vertex);
      expected.push_back(n);
    }
  }
  EXPECT_EQ(draw.FirstOfEachAlike(), expected);
}

}  // namespace
}  // namespace sim
