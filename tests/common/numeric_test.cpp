/*
 * Checks at the edges of the integer ranges that conversions saturate and that sums, products and
 * ranges are refused instead of wrapping.
 */
#include "common/numeric.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zrv {
namespace {

TEST(SaturatingCast, IsDefinedForEveryFloat) {
  EXPECT_EQ(SaturatingCast<int32_t>(-2.9f), -2);
  EXPECT_EQ(SaturatingCast<int32_t>(2147483648.0f), INT32_MAX);
  EXPECT_EQ(SaturatingCast<int32_t>(-INFINITY), INT32_MIN);
  EXPECT_EQ(SaturatingCast<int32_t>(NAN), 0);
  EXPECT_EQ(SaturatingCast<uint8_t>(-1.0), 0);
  EXPECT_EQ(SaturatingCast<uint32_t>(4294967296.0f), UINT32_MAX);
}

TEST(CheckedArithmetic, RefusesWhatWouldWrap) {
  EXPECT_EQ(CheckedProduct<uint32_t>(65536, 65535), 0xFFFF0000u);
  EXPECT_EQ(CheckedProduct<uint32_t>(65536, 65536), std::nullopt);
  // As uint32_t, -1 is 0xFFFFFFFF, whose square wraps to 1 and would pass for a right answer.
  EXPECT_EQ(CheckedProduct<uint32_t>(-1, -1), std::nullopt);
  EXPECT_EQ(CheckedSum<int32_t>(INT32_MAX, 1), std::nullopt);
  EXPECT_TRUE(RangeFits(4000, 96, 4096));
  EXPECT_FALSE(RangeFits(4000, 97, 4096));
  // 8 + UINT64_MAX wraps to 7, which a plain sum would find inside 4096.
  EXPECT_FALSE(RangeFits(8, UINT64_MAX, 4096));
}

}  // namespace
}  // namespace zrv
