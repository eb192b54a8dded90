/*
 * Checks the arithmetic and timing rules behind the display code: the software floating point, the
 * fixed-point type, the built-in and component timing tables, and the steps that fit a timing to a
 * TMDS clock limit. Results are compared with the host's doubles, with exact bit patterns, or with
 * the raster rules in ExpectSoundRaster, which the table tests and the TMDS tests share.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "kernel/miniport/jqh/shared_helpers.h"
#include "kernel/miniport/jqh/soft_float.h"
#include "kernel/miniport/jqh/timing_tables.h"
#include "kernel/miniport/jqh/tmds_rules.h"

namespace zrv::mini {
namespace {

// Bit 31 is the sign, the next 8 bits are the exponent, and the 23 bits below include the leading
// one. For 0x35400000 that is 2^(106 - 128) * 0x400000 = 1.
double ValueOf(JqhFloat number) {
  const uint32_t bits = number.bits();
  return std::ldexp(bits >> 31 ? -1.0 : 1.0, static_cast<int>(bits >> 23 & 0xFF) - 128) * (bits & 0x7FFFFF);
}

// The pixel clock counts units of 10 kHz: 13980 over 1864 by 1250 gives 60 Hz.
double RefreshOf(const ControllerTiming& t) { return t.pixelClock * 1e4 / t.hTotal / t.vTotal; }

TEST(SoftFloat, HasOneZeroAndAnExplicitLeadingBit) {
  EXPECT_EQ(JqhFloat::FromInteger(1).bits(), 0x35400000u);
  EXPECT_EQ(JqhFloat(1.0).bits(), 0x35400000u);
  EXPECT_EQ((JqhFloat(1.0) + -1.0).bits(), 0x40000000u);
  EXPECT_EQ((-JqhFloat{}).bits(), 0x40000000u);
  // Division by zero yields zero, not infinity, which is why the comparison with the host leaves
  // it out.
  EXPECT_EQ(JqhFloat(3.0) / JqhFloat{}, JqhFloat{});
}

TEST(SoftFloat, AgreesWithTheHost) {
  constexpr JqhFloat kValues[] = {0.0, 1.0, -1.0, 0.0025, -0.392914, 1.167808, 959.0, -1728000.0};
  for (JqhFloat a : kValues) {
    for (JqhFloat b : kValues) {
      const double x = ValueOf(a), y = ValueOf(b);
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      // Measured against the larger operand, because the difference of two close numbers may be
      // far smaller than their rounding errors. Where both are zero the result must be exact.
      EXPECT_NEAR(ValueOf(a - b), x - y, std::max(std::abs(x), std::abs(y)) / (1 << 20));
      EXPECT_NEAR(ValueOf(a * b), x * y, std::abs(x * y) / (1 << 14));
      if (y != 0) {
        EXPECT_NEAR(ValueOf(a / b), x / y, std::abs(x / y) / (1 << 21));
      }
      EXPECT_EQ(a < b, x < y);
    }
  }
}

TEST(SoftFloat, ConvertsToRegisterFieldsAndStopsAtTheirEnds) {
  // The first number is the width of the field and the second its fraction bits. 1.5 * 2048 is
  // 0xC00, and -1.5 is its two's complement in 15 bits, 0x7400. With 12 bits the range ends at
  // 0x7FF and 0x800, where 1.25 and -1.25 stop.
  EXPECT_EQ(JqhFloat(1.5).ToRegister({15, 11}), 0x0C00u);
  EXPECT_EQ(JqhFloat(-1.5).ToRegister({15, 11}), 0x7400u);
  EXPECT_EQ(JqhFloat(-0.25).ToRegister({13, 1}), 0x1FFFu);
  EXPECT_EQ(JqhFloat(1.25).ToRegister({12, 11}), 0x7FFu);
  EXPECT_EQ(JqhFloat(-1.25).ToRegister({12, 11}), 0x800u);
  // 0.999 of 256 rounds to 256, which must carry into the whole part.
  EXPECT_EQ(JqhFloat(2.999).ToFixedPoint(), (FixedPoint{3, 0}));
}

TEST(FixedPoint, CarriesRoundsAndRefusesWhatItCannotRepresent) {
  // The second member counts 256ths, so these are 1.75 and 2.5.
  constexpr FixedPoint a{1, 192}, b{2, 128};
  EXPECT_EQ(a + b, (FixedPoint{4, 64}));
  EXPECT_EQ(b - a, (FixedPoint{0, 192}));
  EXPECT_EQ(a * b, (FixedPoint{4, 96}));
  EXPECT_EQ(FixedPoint{2} / FixedPoint{3}, (FixedPoint{0, 171}));
  // The type has no negative values. A difference below zero, like a division by zero, returns the
  // left operand unchanged.
  EXPECT_EQ(a - b, a);
  EXPECT_EQ(a / FixedPoint{}, a);
}

TEST(FixedPoint, FractionsRoundToFifths) {
  // The first step lies between 26 and 27. The largest fraction stays at 4 and does not become a
  // fifth fifth.
  for (auto [fraction, fifths] : {std::pair{0u, 0u}, {26, 0}, {27, 1}, {179, 3}, {180, 4}, {255, 4}}) {
    EXPECT_EQ(JqhLevelOfValue(fraction), fifths) << fraction;
  }
}

void ExpectSoundRaster(const ControllerTiming& t, uint32_t refresh) {
  EXPECT_NEAR(RefreshOf(t), refresh, refresh * 0.02);
  EXPECT_LE(t.hDisplay, t.hSyncStart);
  EXPECT_LE(t.hSyncStart + t.hSyncWidth, t.hTotal);
  EXPECT_LE(t.vDisplay, t.vSyncStart);
  EXPECT_LE(t.vSyncStart + t.vSyncWidth, t.vTotal);
  // Or-ing the values checks them all at once: a stray low bit in one of them shows in the result.
  EXPECT_EQ((t.hTotal | t.hDisplay | t.hSyncStart | t.hSyncWidth) % 8, 0);
  EXPECT_TRUE(t.hSyncWidth >= 8 && t.hSyncWidth < 64 * 8 && t.hTotal <= 8192 && t.vTotal <= 4096);
}

TEST(TimingTables, EveryRowIsARasterOfItsModeThatFitsTheRegisters) {
  std::set<std::pair<uint32_t, uint32_t>> sizes;
  for (const ControllerTimingRow& row : JqhBuiltInTimings()) {
    SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "@" << row.refresh);
    ExpectSoundRaster(row.timing, row.refresh);
    EXPECT_EQ(row.timing.hDisplay, row.width);
    // Modes narrower than 512 pixels show each line twice, so a height of 200 needs 400 displayed
    // lines.
    EXPECT_EQ(row.timing.vDisplay, row.height * (row.width < 512 ? 2 : 1));
    sizes.insert({row.width, row.height});
  }
  EXPECT_EQ(JqhBuiltInTimings().size(), 264u);
  EXPECT_EQ(sizes.size(), 51u);
}

TEST(TimingTables, ComponentRowsKeepABroadcastLineCount) {
  // Has to hold the longer of the two lists, which has 15 modes.
  std::array<VoxModeRecord, 25> modes;
  for (bool centred : {false, true}) {
    const uint32_t count = (centred ? JqhListCentredComponentModes : JqhListComponentModes)(modes);
    EXPECT_EQ(count, centred ? 10u : 15u);
    for (const VoxModeRecord& mode : std::span(modes).first(count)) {
      SCOPED_TRACE(testing::Message() << mode.width << "x" << mode.height << "@" << mode.refresh);
      ControllerTiming t;
      ASSERT_TRUE((centred ? JqhCopyCentredComponentTiming : JqhCopyComponentTiming)(mode, t));
      ExpectSoundRaster(t, mode.refresh);
      // The total line counts of 480-, 720- and 1080-line broadcast formats.
      EXPECT_TRUE(t.vTotal == 525 || t.vTotal == 750 || t.vTotal == 1125);
      EXPECT_EQ(t.hDisplay < mode.width, centred);
    }
  }
}

class TmdsRules : public testing::Test {
 protected:
  static ControllerTiming Uxga(uint32_t refresh) { return JqhFindBuiltInTiming({0, 1600, 1200, 0, refresh})->timing; }

  // The groups are the least front porch, back porch, sync width and whole blanking, in pixels and
  // then in lines. The clock limit is 140 MHz, and 600 is a lowest refresh rate of 60 Hz in
  // tenths.
  TmdsLimitRecord limits{14000, {32, 64, 32, 128}, {1, 28, 3, 32}, 600};
};

TEST_F(TmdsRules, ReducedBlankingKeepsTheRateAndTakesNoMoreThanItMust) {
  ControllerTiming t = Uxga(60);
  JqhReduceBlanking(t, limits);
  EXPECT_EQ(t.hTotal, 1864);  // One character more would need 140.4 MHz.
  EXPECT_EQ(t.vTotal, 1250);
  EXPECT_EQ(t.pixelClock, 13980);
  EXPECT_GE(t.hTotal - t.hSyncStart - t.hSyncWidth, 64);

  // A timing that already fits must pass through unchanged, so applying the rule twice does no
  // harm.
  const ControllerTiming fits = t;
  JqhReduceBlanking(t, limits);
  EXPECT_EQ(t, fits);
}

TEST_F(TmdsRules, ReducedBlankingStopsAtTheMinimumsWhenTheClockStaysTooHigh) {
  ControllerTiming t = Uxga(85);
  JqhReduceBlanking(t, limits);
  // 1600 + 128 by 1200 + 32 is all that can be cut. At 85 Hz this still takes about 181 MHz, above
  // the limit, and the rate is kept nevertheless.
  EXPECT_EQ(t.hTotal, 1728);
  EXPECT_EQ(t.vTotal, 1232);
  ExpectSoundRaster(t, 85);
}

TEST_F(TmdsRules, TheRefreshRateFallsToWhatTheClockAllowsButNotBelowItsMinimum) {
  ControllerTiming t = Uxga(85);
  JqhReduceRefresh(t, limits);
  // The limit of 140 MHz is missed on purpose: 162 MHz is this raster at 60 Hz, and the rate may
  // not fall further.
  EXPECT_EQ(t.pixelClock, 16200);

  t = Uxga(85);
  limits.maxClock = 18900;
  JqhReduceRefresh(t, limits);
  EXPECT_EQ(t.pixelClock, 18900);

  t = Uxga(85);
  JqhUseMinimumTiming(t, limits, true, true);
  // Built from the minimums alone: sync starts 32 pixels and 1 line after the picture, and 1728 *
  // 1232 * 60 Hz gives 127.73 MHz.
  EXPECT_EQ(t, (ControllerTiming{0, 1728, 1600, 1632, 32, 1232, 1200, 1201, 3, 12773}));
}

}  // namespace
}  // namespace zrv::mini
