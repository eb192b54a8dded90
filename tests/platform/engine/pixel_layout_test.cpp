// The colour layouts of the card's targets: signed 16-bit channels, as the accumulation buffer holds them.
#include <gmock/gmock.h>

#include <cstdint>

#include "platform/adapter/engine/raster/pixel_layout.h"

namespace sim {
namespace {

// Packs floats into signed 16-bit channels and unpacks them again, to check rounding, limits,
// round trips and channel order; red is taken from the low 16 bits with its sign.
int16_t RedOf(uint64_t pixel) { return static_cast<int16_t>(pixel & 0xFFFF); }

TEST(SignedChannels, AreStoredCutTowardsZeroAndHeldWithinOne) {
  const struct {
    float value;
    int16_t stored;
  } cases[] = {{1.0f, 32767},   {-1.0f, -32767},    {1.5f, 32767},       {-3.0f, -32767}, {0.5f, 16383},
               {-0.5f, -16383}, {0.25f / 32767, 0}, {-0.75f / 32767, 0}, {0.0f, 0},       {100.0f / 32767, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(RedOf(kSignedRgba16.Pack({c.value, 0, 0, 0})), c.stored) << c.value;
  }
}

TEST(SignedChannels, EveryEntryComesBackAsItWasReadEvenTwiceAsLarge) {
  for (int32_t entry = -32768; entry <= 32767; ++entry) {
    // Through uint16_t, or a negative entry's sign bits would spread into the other channels.
    const uint64_t pixel = static_cast<uint16_t>(entry);
    const float read = kSignedRgba16.Unpack(pixel)[0];
    // -32768 comes back as -32767, since Pack holds values at -1.
    ASSERT_EQ(RedOf(kSignedRgba16.Pack({read, 0, 0, 0})), std::max(entry, -32767)) << entry;
    // Twice 16383 is 32766, which still fits; twice 16384 would be held at 32767.
    if (std::abs(entry) <= 16383) {
      ASSERT_EQ(RedOf(kSignedRgba16.Pack({read * 2, 0, 0, 0})), 2 * entry) << entry;
    }
  }
}

TEST(SignedChannels, LieRedFirstInTheirOwnSixteenBits) {
  const uint64_t pixel = kSignedRgba16.Pack({-1.0f, 0.5f, 0.0f, 1.0f});
  // From the low end: -32767 is 0x8001, 16383.5 cut to 16383 is 0x3FFF, then 0 and 32767.
  EXPECT_EQ(pixel, uint64_t{0x7FFF'0000'3FFF'8001});
  const std::array<float, 4> read = kSignedRgba16.Unpack(pixel);
  EXPECT_FLOAT_EQ(read[0], -1.0f);
  EXPECT_FLOAT_EQ(read[1], 16383.0f / 32767);
  EXPECT_FLOAT_EQ(read[2], 0.0f);
  EXPECT_FLOAT_EQ(read[3], 1.0f);
  EXPECT_EQ(kSignedRgba16.Floor(), -1.0f);
  EXPECT_EQ(kArgb8888.Floor(), 0.0f);
}

}  // namespace
}  // namespace sim
