/*
 * Sets modes on the controller and checks the raster, scaler and PLL values that reach the
 * simulated chip, reading them back both as registers and as the mode the chip would show. Timings
 * come from the built-in modes unless a test fills an entry of `timings`, which stands for a
 * monitor or panel with a raster of its own. Failure cases check that an impossible request
 * returns false and, where registers are compared, that it leaves them alone.
 */
#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

using display_request::kExpansion;
using testing::ElementsAre;
using testing::FieldsAre;

// Totals, visible sizes and syncs are in pixels and lines, and the clock is in units of 10 kHz:
// 108 MHz / (1688 * 1066) gives 60.02 Hz.
constexpr ControllerTiming kSxgaPanel{0, 1688, 1280, 1328, 112, 1066, 1024, 1025, 3, 10800};

class ModeSet : public ObjectTest {
 protected:
  void Start(Family family = Family::k44) {
    Use(family);
    CreateController();
  }
  // The entry's size is taken from the timing itself, so the panel's native size and its raster
  // cannot disagree.
  void PlugPanel(const ControllerTiming& timing) {
    timings[0] = {0, VOX_DISPLAY_DFP, timing.hDisplay, timing.vDisplay, 0, timing};
  }
  // The result holds register values: horizontal counts are in units of 8 pixels, and totals and
  // sizes are one less than the real number.
  ControllerCrtcState Running(uint32_t controller = 0) {
    ControllerCrtcState state;
    jqh->ControllerGetCrtcTimings(jqh.data(), controller, state);
    return state;
  }
};

TEST_F(ModeSet, ProgramsTheRasterFormatAndClock) {
  Start();
  const VoxModeRecord mode = Mode(1280, 1024);
  ASSERT_TRUE(jqh->ControllerSetModeBasic(jqh.data(), &mode, 0, 0x8100000, 1344, VOX_DISPLAY_CRT));
  // The horizontal total is 1688 / 8 - 1 = 0xD2 and the visible part 1280 / 8 - 1 = 0x9F;
  // vertically 1066 and 1024 lines become 0x429 and 0x3FF. The pitch of 1344 pixels is stored as
  // 168.
  EXPECT_THAT((std::array{Reg(0x200), Reg(0x204), Reg(0x208), Reg(0x20C), Reg(0x224), Reg(0x22C)}),
              ElementsAre(0x009F00D2, 0x000E0530, 0x03FF0429, 0x00030400, 0x8100000, 168));
  EXPECT_EQ(Reg(0x50), 0x03000600u);
  EXPECT_THAT(Running(), FieldsAre(210, 1065, 159, 1023, 10800));
  EXPECT_EQ(Reg(0x28), 1u << 2) << "the BIOS must see the mode set as over";
  EXPECT_THAT(biosCalls, ElementsAre(BiosCall{0xA08F, 0x8300, 0}));
}

TEST_F(ModeSet, EveryOfferedModeRunsAtItsTimingOnEveryKindOfPll) {
  for (auto [family, controller] : {std::pair{Family::k44, 0}, {Family::k45, 1}, {Family::k8, 1}, {Family::k5, 0}}) {
    Start(family);
    ControllerStartupMode offered;
    int count = 0;
    // The first call restarts the enumeration and later calls continue it, so the flag has to drop
    // after one pass.
    for (bool first = true; jqh->ControllerGetStartupMode(jqh.data(), offered, first); first = false) {
      if (offered.bitsPerPixel != 16) continue;
      const VoxModeRecord mode = Mode(offered.width, offered.height, offered.refresh, 16);
      SCOPED_TRACE(testing::Message() << int(family) << ": " << mode.width << "x" << mode.height << "@"
                                      << mode.refresh);
      ControllerTiming timing;
      ASSERT_TRUE(jqh->ControllerGetModeTiming(jqh.data(), mode, timing));
      ASSERT_TRUE(SetMode(mode, VOX_DISPLAY_CRT, controller));

      const sim::DisplayMode shown = adapter().Mode(controller);
      EXPECT_THAT((std::array{shown.width, shown.height, shown.bitsPerPixel}),
                  ElementsAre(mode.width, mode.height, 16));
      EXPECT_NEAR(shown.pixelClock / 1e4, timing.pixelClock, timing.pixelClock * 0.004);
      // The controller reports whole units of 10 kHz, so it may differ from the true clock by half
      // a unit.
      EXPECT_NEAR(Running(controller).pixelClock, shown.pixelClock / 1e4, 0.501);
      ++count;
    }
    // Without a lower bound an enumeration that ends early would pass with hardly a mode checked.
    EXPECT_GT(count, 250);
  }
}

TEST_F(ModeSet, UsesFractionalFeedbackOnlyWhereTheChipAllows) {
  struct Case {
    Family family;
    bool rule;
    VoxModeRecord mode;
    bool fractional;
  };
  // 50 MHz runs the PLL at 400 MHz, which is above family 44's limit for fractions; 40 MHz runs it at 320.
  for (const Case& c : {Case{Family::k45, true, Mode(800, 600, 72), true},
                        {Family::k44, true, Mode(800, 600, 72), false},
                        {Family::k44, true, Mode(800, 600), true},
                        {Family::k45, false, Mode(800, 600, 72), false}}) {
    Use(c.family);
    SetValue("JQHRULE_FracFbDivSupport", c.rule);
    CreateController();
    ASSERT_TRUE(SetMode(c.mode));
    EXPECT_EQ((Pll(0x04) >> 23 & 1) != 0, c.fractional) << int(c.family) << " at " << c.mode.refresh;
  }
}

// Each clock errs by 5 from a divider that the first tolerance, 0.25 percent of it, already allows.
TEST_F(ModeSet, TakesTheFirstReferenceDividerWithinTheTolerance) {
  struct Case {
    uint32_t clock, reference, feedback, postCode;
  };
  Start();
  // The clock adjustments below apply to a running mode, so one has to be set first.
  ASSERT_TRUE(SetMode(Mode(800, 600)));
  for (const Case& c : {Case{2348, 9, 125, 5}, {4707, 12, 167, 3}, {13132, 9, 131, 4}}) {
    DisplayTimingAdjust adjust{.pixelClock = static_cast<uint16_t>(c.clock)};
    jqh->ControllerProgramTiming(jqh.data(), 0, adjust);
    EXPECT_THAT((std::array{Pll(0x03) >> 18 & 0x3FF, Pll(0x07) & 0x7FF, Pll(0x07) >> 16 & 7}),
                ElementsAre(c.reference, c.feedback, c.postCode))
        << c.clock;
  }
}

TEST_F(ModeSet, AModeThatCannotBeShownChangesNothing) {
  Start();
  ASSERT_TRUE(SetMode(Mode(800, 600)));
  const auto before = AllRegisters();
  EXPECT_FALSE(SetMode(Mode(800, 600, 61)));
  // Controllers are numbered from 0 and this family has two, so 2 is the first invalid number.
  EXPECT_FALSE(SetMode(Mode(800, 600), VOX_DISPLAY_CRT, 2));
  EXPECT_FALSE(SetMode(Mode(800, 600), VOX_DISPLAY_LCD));
  timings[0] = {0, VOX_DISPLAY_CRT, 0, 0, 0, kSxgaPanel};
  // The monitor's own timing takes precedence, and its zero clock must lead to a refusal rather
  // than to a search for dividers.
  timings[0].timing.pixelClock = 0;
  EXPECT_FALSE(SetMode(Mode(1280, 1024)));
  EXPECT_THAT(Changes(before, AllRegisters()), IsEmpty());
}

TEST_F(ModeSet, FailsOnADamagedPllBlockInsteadOfHangingOrDividingByZero) {
  struct Case {
    Family family;
    uint32_t offset;
    uint32_t value;
  };
  for (const Case& c : {Case{Family::k44, 52, 0},
                        {Family::k44, 54, 0},
                        {Family::k44, 58, 0},
                        {Family::k44, 54, 2700},
                        {Family::k8, 16, 0}}) {
    Use(c.family);
    // The patch goes in after the family is chosen and before the controller is created.
    PatchBios(48, c.offset, Table().Words({c.value}));
    CreateController();
    EXPECT_FALSE(SetMode(Mode(800, 600))) << c.offset;
  }
}

TEST_F(ModeSet, EndsOnAPllThatNeverAcknowledges) {
  Start();
  // Bit 15 now reads as set for good. The wait for it has to be bounded, and the mode set still
  // counts as successful.
  chip().OnRead(3, [] { return 1u << 15; });
  EXPECT_LT(TimeTaken([&] { EXPECT_TRUE(SetMode(Mode(800, 600))); }).count(), 300);
}

TEST_F(ModeSet, AClockAboveEveryThresholdTakesTheLastControlValue) {
  Use(Family::k44);
  SetBinary("JQHOPTION_PllCntl", Table().Bytes({0, 0, 0, 1, 0, 0, 0x11, 0, 0, 0, 0, 2, 0, 0, 0x22, 0}));
  CreateController();
  ASSERT_TRUE(SetMode(Mode(800, 600)));
  // The running clock lies above both entries, and the last one's value, 0x2200, applies instead
  // of none.
  EXPECT_EQ(Pll(0x02), 0x2200u);
}

TEST_F(ModeSet, WithoutDisplaysTheSecondControllerStopsAndTheFirstIdles) {
  Start();
  for (uint32_t controller : {0, 1}) {
    ASSERT_TRUE(SetMode(Mode(800, 600), VOX_DISPLAY_CRT, controller));
    // A null mode with no displays means switching off. The second controller loses even its
    // clock, whereas the first keeps a small 320 by 240 raster.
    ASSERT_TRUE(jqh->ControllerSetModeBasic(jqh.data(), nullptr, controller, 0, 0, 0));
  }
  EXPECT_FALSE(adapter().Mode(1).enabled);
  EXPECT_EQ(adapter().Mode(1).pixelClock, 0);
  const sim::DisplayMode idle = adapter().Mode(0);
  EXPECT_THAT((std::array{idle.width, idle.height, idle.bitsPerPixel, idle.pitch}), ElementsAre(320, 240, 8, 512));
}

TEST_F(ModeSet, AMonitorsOwnTimingWinsAndMayBorrowPolarities) {
  Start();
  // Using the fourth entry shows that the search does not stop at the first.
  timings[3] = {
      0, VOX_DISPLAY_CRT, 0, 0, 0, {timing_flag::kBuiltInPolarity, 1200, 1024, 1040, 96, 800, 768, 770, 4, 5760}};
  ASSERT_TRUE(SetMode(Mode(1024, 768)));
  EXPECT_EQ(adapter().Mode().horizontalTotal, 1200u);
  // Position 1040 and width 96 / 8 = 12 come from the monitor's timing. Bit 23, the polarity,
  // comes from the built-in mode because the flag asks for it.
  EXPECT_EQ(Reg(0x204), 0x008C0410u);
}

TEST_F(ModeSet, ASmallModeIsCentredOnAPanelOrStretchedToIt) {
  Start();
  PlugPanel(kSxgaPanel);
  ASSERT_TRUE(SetMode(Mode(1024, 768), VOX_DISPLAY_DFP));
  EXPECT_THAT(Running(), FieldsAre(210, 1065, 127, 767, 10800));
  // Centring keeps the panel's totals and clock. The spare 256 pixels and lines are split into
  // borders of 128, stored as 16 units across and 128 lines down, and the syncs move forward by
  // the same 128.
  EXPECT_THAT((std::array{Reg(0x234), Reg(0x238), Reg(0x204) & 0x1FFF, Reg(0x20C) & 0xFFF}),
              ElementsAre(0x00100010, 0x00800080, 1328 - 128, 1024 - 128));
  EXPECT_FALSE(jqh->ControllerIsOutputEnabled(jqh.data(), 0, 1));

  ASSERT_TRUE(SetMode(Mode(1024, 768), VOX_DISPLAY_DFP | kExpansion));
  // For stretching, the raster shrinks with the picture: 256 pixels are 32 units, so the total
  // falls from 210 to 178, and the vertical one from 1065 to 809.
  EXPECT_THAT(Running(), FieldsAre(210 - 32, 1065 - 256, 127, 767, 10800));
  // The ratio is in 4096ths: 1024 / 1280 gives 3277 and 768 / 1024 gives 3072. The panel's size
  // less one sits beside it.
  EXPECT_EQ(Reg(0x28C), 0x8E000000u | 159 << 16 | 3277);
  EXPECT_EQ(Reg(0x290), 0x8E000000u | 1023 << 12 | 3072);
  EXPECT_EQ(Reg(0x284) >> 10 & 3, 2u);

  ASSERT_TRUE(SetMode(Mode(1280, 1024), VOX_DISPLAY_DFP | kExpansion));
  // At the panel's own size there is nothing to scale, even though expansion was requested.
  EXPECT_FALSE(jqh->ControllerIsOutputEnabled(jqh.data(), 0, 1));
  EXPECT_EQ(Reg(0x2A8), 0xA1Bu);
  EXPECT_FALSE(SetMode(Mode(1600, 1200), VOX_DISPLAY_DFP));
}

// The panel's own raster runs at 60.49 Hz: within a hertz of 60 and 61, but not of 59.
TEST_F(ModeSet, APanelKeepsTheRequestedRateOnlyWhenItsOwnIsWithinAHertz) {
  ControllerTiming own = kSxgaPanel;
  own.pixelClock = 10886;
  // At 59 Hz the panel's raster of 1688 by 1066 needs 106.16 MHz; for the other two the panel's
  // own clock stays.
  for (auto [refresh, clock] : {std::pair{60u, 10886u}, {61, 10886}, {59, 10616}}) {
    Start();
    PlugPanel(own);
    ASSERT_TRUE(SetMode(Mode(1280, 1024, refresh), VOX_DISPLAY_DFP | display_request::kKeepRefresh));
    EXPECT_NEAR(Running().pixelClock, clock, clock * 0.0025) << refresh;
  }
}

TEST_F(ModeSet, ReducedBlankingSparesADigitalCrt) {
  for (bool digitalCrt : {false, true}) {
    Use(Family::k44);
    if (digitalCrt) SetBinary("JQHOPTION_DigitalCrtInfo", Table().Bytes({0x06, 0x40, 0x04, 0xB0}));
    SetValue("JQHOPTION_IntTMDSMaxTMDSClockSpeed", 16500);  // Not below the bound, so it does not count.
    CreateController();
    jqh->ControllerSetDfpSize(jqh.data(), 1600, 1200, VOX_DISPLAY_DFP);
    jqh->ControllerSetReducedBlanking(jqh.data(), 1);
    ASSERT_TRUE(SetMode(Mode(1600, 1200), VOX_DISPLAY_DFP));
    // Reduced blanking takes 296 pixels off each line, from 2160 to 1864, and the digital CRT must
    // keep the full line.
    EXPECT_EQ(adapter().Mode().horizontalTotal, digitalCrt ? 2160u : 1864u);
  }
}

TEST_F(ModeSet, ComponentVideoIsInterlacedOnlyWhereTheChipCan) {
  Start();
  ASSERT_TRUE(SetMode(Mode(1920, 1080, 30), VOX_DISPLAY_CV));
  EXPECT_EQ(Reg(0x50) & 2, 2u);
  Start(Family::k42);
  ASSERT_TRUE(SetMode(Mode(640, 480, 30), VOX_DISPLAY_CV));
  EXPECT_EQ(Reg(0x50) & 2, 0u);
  // This family shows the 30 Hz request as a progressive picture at twice the rate.
  EXPECT_NEAR(adapter().Mode().refresh, 60, 0.5);
}

TEST_F(ModeSet, TheBuiltInPanelTakesTheBiosRasterAndDividers) {
  UseNotebook();
  CreateController();
  SetReg(0x2D0, 1);
  ASSERT_TRUE(SetMode(Mode(800, 600), VOX_DISPLAY_LCD));
  EXPECT_THAT(Running(), FieldsAre(167, 805, 99, 599, 6500));
  // Dividing 27 MHz by 27, multiplying by 260 and dividing by 4, which is code 2, gives the
  // panel's 65 MHz. The border is (1024 - 800) / 2 / 8 = 14 units.
  EXPECT_THAT((std::array{Pll(0x03), Pll(0x07), Reg(0x234)}), ElementsAre(27, 2 << 16 | 260, 0x000E000E));
  EXPECT_EQ(Reg(0x2D0) & 1, 0u) << "the panel must be off while its clock changes";

  SetReg(0x2D0, 1);
  ASSERT_TRUE(SetMode(Mode(800, 600), VOX_DISPLAY_LCD | kExpansion));
  // The totals lose the 224 pixels (28 units) and 168 lines that the mode lacks against the panel.
  // Both ratios are 3200, since 800 / 1024 equals 600 / 768.
  EXPECT_THAT(Running(), FieldsAre(139, 637, 99, 599, 6500));
  EXPECT_EQ(Reg(0x28C), 0x06000000u | 3200);
  EXPECT_EQ(Reg(0x290), 0x06000000u | 3200);
  EXPECT_EQ(Reg(0x2D0) & 1, 1u) << "and stay on when it does not";

  EXPECT_FALSE(SetMode(Mode(800, 600, 75), VOX_DISPLAY_LCD));
  EXPECT_FALSE(SetMode(Mode(640, 480), VOX_DISPLAY_LCD));
}

TEST_F(ModeSet, ATvEncoderMayDictateTotalsAndDividers) {
  Start();
  ASSERT_TRUE(SetMode(Mode(800, 600, 50), VOX_DISPLAY_TV));
  // With the clock field left at zero, the given dividers decide: 27 MHz / 27 * 240 / 6 is 40 MHz,
  // reported as 4000.
  DisplayTimingAdjust adjust{
      .hTotal = 143, .vTotal = 699, .referenceDivider = 27, .feedbackDivider = 240, .postDivider = 6};
  jqh->ControllerProgramTiming(jqh.data(), 0, adjust);
  EXPECT_THAT(Running(), FieldsAre(143, 699, 99, 599, 4000));
  // The new vertical sync lies halfway between the last visible line, 599, and the last line, 699.
  EXPECT_EQ(Reg(0x20C) & 0xFFF, 649u);
}

TEST_F(ModeSet, ValidationChecksDepthAndEachMonitorsTiming) {
  Start();
  const auto valid = [&](uint32_t depth) {
    return jqh->ControllerValidateMode(jqh.data(), Mode(1280, 1024, 60, depth), &timings);
  };
  PlugPanel(kSxgaPanel);
  EXPECT_TRUE(valid(32));
  EXPECT_FALSE(valid(24));
  // One unit of 10 kHz above 400 MHz is already too fast.
  timings[0].timing.pixelClock = 40001;
  EXPECT_FALSE(valid(32));
  // An entry that names the panel but has an empty timing makes the mode invalid; the built-in
  // timing does not step in.
  timings[0].timing = {};
  EXPECT_FALSE(valid(32));
  EXPECT_FALSE(jqh->ControllerIsModeSupported(jqh.data(), Mode(1280, 1024, 60, 24)));
}

}  // namespace
}  // namespace zrv::test
