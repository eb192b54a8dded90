/*
 * Builds a display controller for a chosen chip family on a simulated chip, calls it through the
 * function pointers of `jqh`, and checks the registers, palettes or BIOS calls that result.
 * Registry values and BIOS patches go in before the controller is created, and the tests then
 * observe their effect on the finished object. Fixtures that only pick a family in SetUp leave
 * creation to the test, so that it can still add settings. Further fixtures decode the overlay
 * matrix and the overlay gamma segments from raw registers, which lets tests compare colour levels
 * instead of bit patterns.
 */
#include <cmath>
#include <tuple>
#include <vector>

#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using testing::Each;
using testing::ElementsAre;
using testing::FieldsAre;

// The fraction counts 256ths, so integer 3 with fraction 128 gives 3.5.
double ValueOf(FixedPoint pair) { return pair.integer + pair.fraction / 256.0; }

using ControllerBuilder = ObjectTest;

TEST_F(ControllerBuilder, DescribesEachFamily) {
  struct Case {
    Family family;
    uint32_t controllers, firstCaps, secondCaps, capsA, capsB;
  };
  for (const Case& c : {Case{Family::k5, 1, 0x2046E, 0, 0x1C876A7B, 0x08E93},
                        {Family::k7, 2, 0x1077F, 0x10718, 0x1C87EE7F, 0x39EFB},
                        {Family::k22, 2, 0x1077F, 0x10718, 0x1C87EE7F, 0x08ED3},
                        {Family::k44, 2, 0x3077F, 0x30718, 0x1C87EE7F, 0xF6E93},
                        {Family::k47, 2, 0x1077F, 0x10718, 0x1C87EE7F, 0x30E93}}) {
    Use(c.family);
    SetValue("JQHRULE_PXSSupport", 0);
    CreateController();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. One array also reports all five values when a single one differs.
    EXPECT_THAT((std::array{jqh->ControllerCount, jqh->ModeCaps[0], jqh->ModeCaps[1], jqh->CapsA, jqh->CapsB}),
                ElementsAre(c.controllers, c.firstCaps, c.secondCaps, c.capsA, c.capsB))
        << int(c.family);
  }
  // Family 46 is the negative case: creation has to report failure instead of yielding a
  // controller.
  Use(Family::k46);
  EXPECT_FALSE(TryCreateController());
}

TEST_F(ControllerBuilder, ARuleIsOnWhenNonZeroButAHookOnlyWhenOne) {
  Use(Family::k44);
  // The value 2 separates the two conventions. The rule takes it as on and reduces the count from
  // 2 to 1, while the hook takes it as off and leaves its function pointer null.
  SetValue("JQHRULE_ForceSingleController", 2);
  SetValue("JQHHOOK_Gamma16Correction", 2);
  CreateController();
  EXPECT_EQ(jqh->ControllerCount, 1u);
  EXPECT_EQ(jqh->ControllerSetGamma16, nullptr);
  EXPECT_NE(jqh->ControllerSetGamma, nullptr);
}

TEST_F(ControllerBuilder, SurvivesWithoutAVideoBios) {
  Use(Family::k43);
  // With the BIOS views empty, creation must still succeed; the lack shows only when a mode is
  // set, and then as a plain failure.
  info.BiosHeader = info.BiosRom = {};
  CreateController();
  EXPECT_FALSE(SetMode(Mode(800, 600)));
}

using Bandwidth = ObjectTest;

TEST_F(Bandwidth, TheLimitIsAShareOfTheMemorysPeak) {
  constexpr double kPeak = 306.0 * 32;
  // The options 40 and 100 are taken as percentages, giving 3916.8 and 9792 of the 9792 peak.
  // Their neighbours 39 and 101 both fall back to 80 percent, or 7833.6, so the pairs pin both
  // ends of the accepted range.
  for (auto [option, share] : {std::pair{39u, 0.8}, {40, 0.4}, {100, 1.0}, {101, 0.8}}) {
    Use(Family::k44);
    SetValue("JQHRULE_IncreaseMinMemEff", 1);
    SetValue("JQHOPTION_MinMemEff", option);
    CreateController();
    EXPECT_NEAR(ValueOf(jqh->BandwidthLimit[1]), kPeak * share, 0.5) << option;
  }
}

TEST_F(Bandwidth, AModeNeedsItsAverageAndItsPeak) {
  Use(Family::k44);
  CreateController();
  FixedPoint average, peak, untouched{7};
  jqh->ControllerGetBandwidthLimit(jqh.data(), Mode(1280, 1024), nullptr, average);
  jqh->ControllerGetBandwidthLimit2(jqh.data(), Mode(1280, 1024), nullptr, peak);
  // A mode of 0 by 0 has no timing to work from. The output argument must then keep its old value,
  // which is why it starts at a recognisable 7.
  jqh->ControllerGetBandwidthLimit(jqh.data(), Mode(0, 0), nullptr, untouched);
  // The average comes to 676 / 211 * 108, about 346, and spreads the fetch over the whole line
  // including blanking. The peak below is 108 * 4 = 432, the rate while pixels are being shown.
  EXPECT_NEAR(ValueOf(average), (640 + 36) / 211.0 * 108, 0.05);
  EXPECT_EQ(peak, FixedPoint{432});
  EXPECT_EQ(untouched, FixedPoint{7});
}

// The critical point sits in bits 16 to 22 of 0x2F0. For the first controller alone the wait is
// 168 / 190.7 + 8 / 324 = 0.906 microseconds, which at 27 entries each makes 24.5, rounded up to
// 25.
TEST_F(Bandwidth, TheCriticalPointCoversTheMemoryLatency) {
  Use(Family::k44);
  CreateController();
  ASSERT_TRUE(SetMode(Mode(1280, 1024)));
  // The 8x bus leaves 190.7 of the engine's 324 MHz. Alone, the first controller waits (150 + 18) / 190.7 + 8 / 324
  // microseconds and drains 27 entries in each.
  EXPECT_EQ(Reg(0x2F0), 0x30000000u | 25 << 16);
  // A priority class event recomputes the point without a new mode set: the same raster now asks
  // for 39 entries instead of 25.
  jqh->ControllerSetEvent(jqh.data(), 0, ControllerEvent::kPriorityClass, 3);
  EXPECT_EQ(Reg(0x2F0) >> 16 & 0x7F, 39u);
  EXPECT_EQ(Reg(0x228), 0xA000u);

  ASSERT_TRUE(SetMode(Mode(1280, 1024), VOX_DISPLAY_CRT2, 1));
  // With both controllers running, the second one's point must exceed twice the first's less 2, so
  // a change that ignores the first controller's traffic fails here.
  EXPECT_GT(Reg(0x3F0) >> 16 & 0x7F, 2 * (Reg(0x2F0) >> 16 & 0x7F) - 2);
}

TEST_F(Bandwidth, TheOldestChipHasItsOwnArithmeticAndToleratesAModeWithoutDepth) {
  Use(Family::k5);
  CreateController();
  SetReg(0xF60, 1);
  // The wait is 0.447 + 0.044 = 0.491 microseconds; at 27 entries each that is 13.3, rounded up to
  // 14.
  ASSERT_TRUE(SetMode(Mode(1280, 1024)));
  // The engine path is the longer: (57 + 16) / 163.3 + 8 / 180 microseconds.
  EXPECT_EQ(Reg(0x2F0), 0x20007F7Fu | 14 << 16);
  // Depth 0 must not upset the arithmetic. The critical point field becomes 0 and the other bits
  // of the register stay as they were.
  ASSERT_TRUE(SetMode(Mode(1280, 1024, 60, 0)));
  EXPECT_EQ(Reg(0x2F0), 0x20007F7Fu);
}

// SetUp stops short of creating the controller because a test may first have to set a hook.
class Palette : public ObjectTest {
 protected:
  void SetUp() override { Use(Family::k44); }
  const auto& Loaded(int controller) { return adapter().controllers().PaletteOf(controller); }

  // Red falls, green rises, blue stays.
  template <typename Ramp>
  static Ramp Slopes(uint32_t scale) {
    // The largest channel value is 255 * scale and has to fit the channel type: 192 gives 48960
    // for 16-bit ramps, and 8-bit ramps can take only 1. Constant blue shows up any mix-up of
    // channels or indices.
    Ramp ramp;
    using Channel = decltype(ramp[0].red);
    for (uint32_t i = 0; i < ramp.size(); ++i)
      ramp[i] = {Channel((255 - i) * scale), Channel(i * scale), Channel(scale), 0};
    return ramp;
  }
};

TEST_F(Palette, EitherRampReachesOnlyItsOwnController) {
  SetValue("JQHHOOK_GammaCorrection", 1);
  CreateController();
  ASSERT_TRUE(SetMode(Mode(640, 480), VOX_DISPLAY_CRT2, 1));
  // Without a reference this is a copy of the table, so the comparison below sees its state from
  // before the two loads.
  const auto first = Loaded(0);
  jqh->ControllerSetGamma16(jqh.data(), 1, Slopes<GammaRamp16>(192));
  // The palette holds 10-bit levels, so a 16-bit ramp value loses its low six bits. At index 100
  // red is 155 * 192 / 64 = 465, green 300 and blue 3.
  EXPECT_THAT(Loaded(1)[100], FieldsAre(155 * 3, 300, 3));
  jqh->ControllerSetGamma(jqh.data(), 1, Slopes<GammaRamp8>(1));
  // Widening from 8 to 10 bits must reach full scale: 255 becomes 1023, not 1020, and 1 becomes 4.
  EXPECT_THAT(Loaded(1)[255], FieldsAre(0, 1023, 4));
  EXPECT_EQ(Loaded(0), first);
  // Loading the second controller's table must not leave bit 0x20 of 0x7C set.
  EXPECT_EQ(Reg(0x7C) & 0x20, 0u);
}

TEST_F(Palette, HighColourSpreadsFiveAndSixBitsOverTheRamp) {
  CreateController();
  ASSERT_TRUE(SetMode(Mode(640, 480, 60, 16)));
  const auto before = Loaded(0);
  jqh->ControllerSetGamma16(jqh.data(), 0, Slopes<GammaRamp16>(64));
  // At scale 64 a loaded level equals the ramp index it came from. Entry 248 is green step 62 of
  // 63, which lies at 62 * 255 / 63, about 251; red is at its last step, 31, and so takes ramp
  // index 255, where it is 0.
  EXPECT_THAT(Loaded(0)[248], FieldsAre(0, 251, 1));
  EXPECT_THAT(Loaded(0)[252], FieldsAre(0, 255, 1));
  // In this depth only every fourth entry belongs to a green step, so 253 has to keep its previous
  // content.
  EXPECT_EQ(Loaded(0)[253], before[253]);
}

TEST_F(Palette, ColoursPassThroughTheRampAndMustFitTheTable) {
  CreateController();
  ASSERT_TRUE(SetMode(Mode(640, 480, 60, 8)));
  const std::array<PaletteEntry, 2> colors{{{255, 0, 0, 0}, {10, 20, 30, 0}}};
  // Two colours from 254 on just fill the table's last two places.
  ASSERT_TRUE(jqh->ControllerSetPaletteEntries(jqh.data(), 0, colors, 254));
  EXPECT_THAT(Loaded(0)[254], FieldsAre(1023, 0, 0));
  jqh->ControllerSetGamma16(jqh.data(), 0, Slopes<GammaRamp16>(64));
  // The new ramp is applied to the colours set earlier, so they must be remembered: (10, 20, 30)
  // selects red 255 - 10 = 245, green 20 and the constant blue 1.
  EXPECT_THAT(Loaded(0)[255], FieldsAre(245, 20, 1));
  EXPECT_FALSE(jqh->ControllerSetPaletteEntries(jqh.data(), 0, colors, 255));
  // This start plus two colours wraps to 1 in 32 bits, so a bounds check on the plain sum would
  // let it through.
  EXPECT_FALSE(jqh->ControllerSetPaletteEntries(jqh.data(), 0, colors, 0xFFFFFFFF));
}

class Overlay : public ObjectTest {
 protected:
  void SetUp() override { Use(Family::k44); }

  // What the programmed matrix makes of a video pixel, in 10-bit levels.
  std::array<double, 3> Convert(double y, double cb, double cr) {
    // Shifting the field to the top of the word and arithmetically back down extends its sign: a
    // 15-bit 0x7FFF becomes -1.
    const auto field = [](uint32_t word, int shift, int bits) {
      return static_cast<int32_t>(word >> shift << (32 - bits)) >> (32 - bits);
    };
    std::array<double, 3> rgb;
    for (uint32_t i = 0; i < rgb.size(); ++i) {
      const uint32_t a = Reg(0xD20 + 8 * i), b = Reg(0xD24 + 8 * i);
      // The weights are signed 2048ths and the offset is in half levels. Each output colour has
      // its own pair of registers, 8 bytes after the previous pair.
      rgb[i] = (field(a, 17, 15) * y + field(a, 1, 15) * cb + field(b, 17, 15) * cr) / 2048 + field(b, 0, 13) / 2.0;
    }
    return rgb;
  }
  static auto Near(double level) { return testing::DoubleNear(level, 5); }
};

TEST_F(Overlay, TheMatrixPassesVideoThroughWhileTheOverlayCanBeAllocated) {
  CreateController();
  jqh->ControllerSetOverlayContrast(jqh.data(), 50);
  // Three different inputs expose the order of the pass-through: red carries cr, green carries y
  // and blue carries cb. The contrast call before it must not disturb this.
  EXPECT_THAT(Convert(1, 2, 3), ElementsAre(3, 1, 2));
}

TEST_F(Overlay, OtherwiseItConvertsVideoLevelsWithTheAdjustments) {
  SetValue("JQHHOOK_OvAlloc", 0);
  CreateController();
  jqh->ControllerSetOverlayContrast(jqh.data(), 100);
  // In 10-bit video, black is 64, white is 940 and neutral colour is 512. The gain of 1.167808
  // turns the 876 levels between black and white into 1023.
  EXPECT_THAT(Convert(64, 512, 512), Each(Near(0)));
  EXPECT_THAT(Convert(940, 512, 512), Each(Near(1023)));
  // This is saturated red: luma adds 262 * 1.1678 = 306 and cr adds 448 * 1.6007 = 717, together
  // 1023, while the other two colours cancel to about 0.
  EXPECT_THAT(Convert(326, 361, 960), ElementsAre(Near(1023), Near(0), Near(0)));

  // The excessive hue is clamped to -300, which is a turn of 30 degrees. A pure cr offset of 100
  // then keeps cos 30 of its share in red and leaks half of 202.32 into blue.
  jqh->ControllerSetOverlayHue(jqh.data(), -100000);
  const auto turned = Convert(64, 512, 612);
  EXPECT_THAT(turned[0], Near(160.07 * std::cos(M_PI / 6)));
  EXPECT_THAT(turned[2], Near(-202.32 / 2));

  jqh->ControllerSetOverlaySaturation(jqh.data(), 0);
  jqh->ControllerSetOverlayBrightness(jqh.data(), 100);
  // With saturation 0 the strong colour input has no effect, and black luma adds nothing. What
  // remains is the full brightness offset, about 298.7, equal in all three colours.
  EXPECT_THAT(Convert(64, 361, 960), Each(Near(1.167808 * 1023 / 4)));
}

TEST_F(Overlay, GammaZeroIsTheIdentityAndValuesBeyondTheRangeAreClamped) {
  CreateController();
  jqh->ControllerSetOverlayGamma(jqh.data(), 0);
  // Each word is slope 0x100 above a start in half levels: 0x80 in 0xD4C is level 64. 0xE04
  // repeats the start of 0xE00, and 0xE2C holds 0x600, level 768, where its pair begins.
  EXPECT_THAT((std::array{Reg(0xD40), Reg(0xD44), Reg(0xD4C), Reg(0xE00), Reg(0xE04), Reg(0xE2C), Reg(0xD54)}),
              ElementsAre(0x1000000, 0x1000020, 0x1000080, 0x1000100, 0x1000100, 0x1000600, 0x1000700));
  jqh->ControllerSetOverlayGamma(jqh.data(), 6);
  const auto brightest = AllRegisters();
  EXPECT_GT(Reg(0xE00) & 0x7FF, 0x100u);
  jqh->ControllerSetOverlayGamma(jqh.data(), 1000);
  EXPECT_EQ(AllRegisters(), brightest);
}

// The overlay gamma registers as the chip reads them: each segment's output rises from its start (in half levels) by
// its slope (0x100 for one level a level); the second segment of a pair has no start of its own and goes on from where
// the first ends.
struct GammaSegment {
  // The bounds are input levels. The two masks give the width of each field; the slope field sits
  // 16 bits up in the word.
  uint32_t reg, from, to, slopeBits, startBits;
  bool continues;
};

// Segments are listed in rising input order without gaps, because the curve test carries the
// output level from one to the next. Both forms share the first four registers and end at 1024.
std::vector<GammaSegment> GammaLayout(bool longForm) {
  std::vector<GammaSegment> layout{
      {0xD40, 0, 16, 0x7FF, 0x1FF, false},
      {0xD44, 16, 32, 0x7FF, 0x1FF, false},
      {0xD48, 32, 64, 0x3FF, 0x3FF, false},
      {0xD4C, 64, 128, 0x1FF, 0x3FF, false},
  };
  if (!longForm) {
    layout.push_back({0xD50, 128, 576, 0x1FF, 0x1FF, false});
    layout.push_back({0xD54, 576, 1024, 0x1FF, 0x1FF, true});
    return layout;
  }
  for (uint32_t i = 0; i < 14; ++i) {
    // Twelve registers run from 0xE00 to 0xE2C and the last two are 0xD50 and 0xD54. Fourteen
    // steps of 64 cover 128 to 1024; the last, i = 13, spans 960 to 1024.
    const uint32_t reg = i < 12 ? 0xE00 + 4 * i : 0xD50 + 4 * (i - 12);
    layout.push_back({reg, 128 + 64 * i, 192 + 64 * i, 0x1FF, 0x7FF, i % 2 == 1});
  }
  return layout;
}

class OverlayGammaCurves : public ObjectTest, public testing::WithParamInterface<std::tuple<Family, bool>> {
 protected:
  void SetUp() override {
    Use(std::get<0>(GetParam()));
    if (std::get<1>(GetParam())) SetValue("JQHRULE_OldOverlayGammaRange", 1);
    CreateController();
  }
  bool LongForm() const { return std::get<0>(GetParam()) != Family::k43; }
};

TEST_P(OverlayGammaCurves, EverySettingRisesAndTheIdentityIsExact) {
  const bool oldRange = std::get<1>(GetParam());
  const auto layout = GammaLayout(LongForm());
  // The older range runs from 0 to 20 with the identity at 1, the newer one from -1 to 6 with the
  // identity at 0.
  for (int32_t value = oldRange ? 0 : -1; value <= (oldRange ? 20 : 6); ++value) {
    SCOPED_TRACE(value);
    jqh->ControllerSetOverlayGamma(jqh.data(), value);
    const bool identity = value == (oldRange ? 1 : 0);
    double level = 0;  // Output at the end of the previous segment
    uint32_t pairStart = 0;
    for (const GammaSegment& segment : layout) {
      SCOPED_TRACE(testing::Message() << std::hex << segment.reg);
      const uint32_t word = Reg(segment.reg);
      // A slope or start too large for its field would spill into neighbouring bits, and masking
      // alone would hide that.
      EXPECT_EQ(word & ~(segment.slopeBits << 16 | segment.startBits), 0u);
      if (!segment.continues) pairStart = word & segment.startBits;
      const double start = segment.continues ? level : pairStart / 2.0;
      // A segment may start above the end of the one before but never below it, otherwise a
      // brighter input would come out darker.
      EXPECT_GE(start, level);
      if (identity) {
        EXPECT_EQ(word >> 16, 0x100u);
        EXPECT_EQ(start, segment.from);
        EXPECT_EQ(word & segment.startBits, pairStart);
      }
      // A slope of 0x100 over a segment of 64 adds exactly 64 levels.
      level = start + (word >> 16 & segment.slopeBits) / 256.0 * (segment.to - segment.from);
    }
    EXPECT_GE(level, 1016);
    EXPECT_LE(level, 1024.5);
  }
}

INSTANTIATE_TEST_SUITE_P(BothRegisterForms, OverlayGammaCurves,
                         testing::Combine(testing::Values(Family::k43, Family::k44, Family::k8), testing::Bool()));

TEST_F(Overlay, RegistryDefaultsMustLieOnTheRangeAndOpaqueTurnsBlendingOff) {
  // Hue moves in steps of 5 from -300, so 7 is not on the range and the default stays 0. A
  // brightness of -100 is the lower bound itself and is accepted, although the registry holds it
  // as unsigned.
  SetValue("JQHOPTION_DefaultOvlHue", 7);
  SetValue("JQHOPTION_DefaultOVlBrightness", static_cast<uint32_t>(-100));
  CreateController();
  AdjustmentRange range;
  jqh->ControllerGetOverlayHueRange(jqh.data(), range);
  EXPECT_THAT(range, FieldsAre(0, -300, 300, 5));
  jqh->ControllerGetOverlayBrightnessRange(jqh.data(), range);
  EXPECT_THAT(range, FieldsAre(-100, -100, 100, 1));

  jqh->ControllerSetOverlayAlpha(jqh.data(), 128);
  EXPECT_EQ(Reg(0xD60), 0x80000002u);
  // 256 does not fit the 8-bit alpha, so it is capped at 0xFF, and the low bit that 128 had set is
  // gone.
  jqh->ControllerSetOverlayAlpha(jqh.data(), 256);
  EXPECT_EQ(Reg(0xD60), 0xFF000000u);
}

class Status : public ObjectTest {
 protected:
  void Start(Family family) {
    Use(family);
    CreateController();
  }
};

TEST_F(Status, RegisterAccessStaysInsideTheAperture) {
  Start(Family::k44);
  const auto access = [&](uint32_t flags, RegisterAccess request) {
    return jqh->ControllerAccessRegister(jqh.data(), flags, request);
  };
  SetReg(0x230, 0xABCDEF);
  // Addresses count 32-bit registers: 0x8C is byte offset 0x230. The value 0x12 is shifted by 8
  // and replaces only the masked byte, turning 0xABCDEF into 0xAB12EF.
  EXPECT_EQ(access(2, {0x8C, 0xFF00, 0x12, 8, 0x8C}), 0xAB12EFu);
  EXPECT_EQ(access(0, {0x4000}), std::nullopt);
  // Multiplied by four this wraps to 0x230 in 32 bits, so the limit has to be checked on the index
  // itself.
  EXPECT_EQ(access(0, {0x4000008C}), std::nullopt);
  EXPECT_EQ(access(2, {0x8C, ~0u, 0, 32, 0x8C}), std::nullopt);
  EXPECT_EQ(access(2, {0x8C, ~0u, 0, 0, 0x4000}), std::nullopt);
  // Had one of the refused writes, with a full mask and value 0, gone through, the register would
  // now be clear.
  EXPECT_EQ(access(0, {0x8C}), 0xAB12EFu);
}

TEST_F(Status, TheCrcCoversAWholeFrameAndGivesUpOnAStoppedController) {
  Start(Family::k44);
  ASSERT_TRUE(SetMode(Mode(640, 480)));
  SetReg(0xD18, 0x00020001);
  SetReg(0xD1C, 0x3);
  const auto crc = [&](uint32_t flags) { return jqh->ControllerGetCrc(jqh.data(), 0, flags); };
  EXPECT_EQ(crc(0), 0u);
  EXPECT_EQ(crc(crc_flag::kStart), 1u);
  EXPECT_GE(TimeTaken([&] { EXPECT_EQ(crc(crc_flag::kRead), 3u << 20 | 2 << 10 | 1); }).count(), 32);

  // Reads of 0x5C now stay at 0, so the awaited progress never appears. The call must end with 0
  // and also clear bit 19 of 0x58.
  chip().OnRead(0x5C / 4, [] { return 0u; });
  EXPECT_EQ(crc(crc_flag::kStart | crc_flag::kRead), 0u);
  EXPECT_EQ(Reg(0x58) & 1 << 19, 0u);
}

TEST_F(Status, RoutingIsToldToTheBiosInItsOwnBits) {
  Start(Family::k43);
  SetReg(0x20, 0x0804);
  const std::array vectors{VOX_DISPLAY_LCD | display_request::kExpansion, VOX_DISPLAY_CRT};
  jqh->ControllerSetDisplayRouting(jqh.data(), vectors, VOX_DISPLAY_CRT | VOX_DISPLAY_CRT2, true);
  EXPECT_EQ(Reg(0x24), 0x03030203u);
  EXPECT_EQ(Reg(0x20), 0x0206u);
  EXPECT_THAT(biosCalls, ElementsAre(BiosCall{0xA08B, 0x8000, 0x0303}, BiosCall{0xA08B, 0x8100, 1}));

  ControllerValueQuery query{sizeof query, 0};
  // The expansion request that came with the routing is not a display and must not show up in the
  // answer.
  EXPECT_EQ(jqh->ControllerQueryValue(jqh.data(), 1, query), VOX_DISPLAY_LCD | VOX_DISPLAY_CRT);

  uint32_t driven = 0;
  EXPECT_FALSE(jqh->ControllerGetSystemBiosInfo(jqh.data(), VOX_DISPLAY_LCD, driven));
  answerBios = [](VIDEO_X86_BIOS_ARGUMENTS& registers) { registers = {.Eax = 0, .Ebx = 0x21}; };
  EXPECT_TRUE(jqh->ControllerGetSystemBiosInfo(jqh.data(), VOX_DISPLAY_LCD, driven));
  // Two bits set in the BIOS answer, 0x21, name three displays, so its bits do not map one to one
  // onto the display types.
  EXPECT_EQ(driven, VOX_DISPLAY_LCD | VOX_DISPLAY_CRT2 | VOX_DISPLAY_DFP2);
}

TEST_F(Status, PinsWakeWithTheValuesFromBeforeTheFirstSleep) {
  Use(Family::k43);
  AddPowerGpioList(19, Table().Bytes({1, 0, 1}).Words({0x19C}).Dwords({0xFF00, 0x0001}));
  CreateController();
  SetReg(0x19C, 0x1234);
  // Sleeping keeps the bits under 0xFF00 and sets the rest: 0x1234 becomes 0x1201. Two sleep
  // states follow each other so that the second would overwrite the saved 0x1234 if it were saved
  // again.
  for (auto [state, expected] : {std::pair{1u, 0x1234u}, {2, 0x1201}, {8, 0x1201}, {1, 0x1234}}) {
    EXPECT_EQ(jqh->ControllerSetGpioState(jqh.data(), 0, state), 1u);
    EXPECT_EQ(Reg(0x19C), expected);
  }
}

TEST_F(Status, HotKeysStayOffUntilTheLastBlockerLetsGo) {
  Use(Family::k43);
  SetValue("JQHRULE_DisableHotKeyIfOverlayAllocated", 1);
  SetValue("JQHRULE_DisableHotKeyIfDDExclusiveMode", 1);
  CreateController();
  jqh->ControllerAllocateOverlay(jqh.data(), 0, 480, 0);
  jqh->ControllerSetEvent(jqh.data(), 0, ControllerEvent::kEnterExclusiveMode, 0);
  // Freeing the overlay lifts only one of two blockers, so bit 30 has to survive until exclusive
  // mode ends as well.
  jqh->ControllerFreeOverlay(jqh.data(), 0);
  EXPECT_EQ(Reg(0x28), 1u << 30);
  jqh->ControllerSetEvent(jqh.data(), 0, ControllerEvent::kLeaveExclusiveMode, 0);
  EXPECT_EQ(Reg(0x28), 0u);
}

}  // namespace
}  // namespace zrv::test
