#include "opengl/kernel/device/curvetta_weights.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zrv::gl {
namespace {

using ::testing::ElementsAre;

constexpr float kUntouched = 99.0f;

// The second row of a table, after checking that its neighbours were left alone.
std::vector<float> Row(size_t kind, float a, float b, float c) {
  const auto [write, floats] = kCurvettaRowKinds[kind];
  std::vector<float> table(3 * floats, kUntouched);
  write(table.data(), 1, a, b, c);
  EXPECT_EQ(table[floats - 1], kUntouched);
  EXPECT_EQ(table[2 * floats], kUntouched);
  return {table.begin() + floats, table.end() - floats};
}

TEST(CurvettaWeights, EachKindOfRowHasItsLayout) {
  // With 2, 3 and 5 every product is different; half the product of all three is 15.
  EXPECT_THAT(Row(0, 2, 3, 5), ElementsAre(2, 3, 5, 0));
  EXPECT_THAT(Row(1, 2, 3, 5), ElementsAre(35, 33, 90, 2, -27, -60, -65, 3, kUntouched, kUntouched, kUntouched, 5));
  EXPECT_THAT(Row(2, 2, 3, 5), ElementsAre(2, 3, 5, 0, -12, -30, -20, 0));
  EXPECT_THAT(Row(3, 2, 3, 5), ElementsAre(35, 33, 90, 2, -27, -60, -65, 3, -12, -30, -20, 5));
}

TEST(CurvettaWeights, ACornersNegatedWeightsAreMinusZero) {
  const std::vector<float> row = Row(1, 1, 0, 0);
  EXPECT_FALSE(std::signbit(row[0]));
  EXPECT_TRUE(std::signbit(row[4]));
}

}  // namespace
}  // namespace zrv::gl
