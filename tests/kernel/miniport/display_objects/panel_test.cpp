/*
 * Checks the external and built-in flat panel objects by calling their operations and reading back
 * the simulated registers, clocks and time. A test powers on with Use or UseNotebook, edits the
 * BIOS image, registry or info, and then creates the object. Tests that change the BIOS or the
 * family create again, so the new object sees the change. The built-in panel tests also create a
 * controller, which ShowOn needs to set a mode.
 */
#include "platform/adapter/edid.h"
#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::IsEmpty;

class FlatPanel : public ObjectTest {
 protected:
  // The reference lasts until the next CreateDisplays call, so a test must fetch the panel again
  // after creating a second time.
  Display& Create() {
    CreateDisplays(DfpCreateObject);
    return DisplayOf(VOX_DISPLAY_DFP);
  }
};

TEST_F(FlatPanel, ExistsForEachTransmitterThatHasAConnector) {
  Use(Family::k44);
  EXPECT_THAT(CreateDisplays(DfpCreateObject), ElementsAre(VOX_DISPLAY_DFP));
  PatchBios(80, 2, Table().Words({0x4110}));
  EXPECT_THAT(CreateDisplays(DfpCreateObject), ElementsAre(VOX_DISPLAY_DFP, VOX_DISPLAY_DFP2));
  // Only info changes here. The simulated chip and the patched connector word stay as they were,
  // so the family alone removes the first panel.
  info.ChipFamily = Family::k22;
  EXPECT_THAT(CreateDisplays(DfpCreateObject), ElementsAre(VOX_DISPLAY_DFP2));
  info.ChipFamily = Family::k5;
  PointHeader(52, 0);
  EXPECT_THAT(CreateDisplays(DfpCreateObject), IsEmpty());
}

TEST_F(FlatPanel, TheClockLimitComesFromTheBiosUnlessTheRegistryHasOne) {
  Use(Family::k44);
  const auto accepts = [&](uint16_t clock) {
    Display& dfp = Create();
    const ControllerTiming timing{.pixelClock = clock};
    return dfp->DisplayIsModeSupportedEx(dfp.data(), Mode(1600, 1200), &timing);
  };
  // Clocks are in units of 10 kHz, so the limit is 165 MHz and includes that value. A registry
  // value of 0 lets the next step, 16501, through.
  EXPECT_TRUE(accepts(16500));
  EXPECT_FALSE(accepts(16501));
  SetValue("DFPOption_MaxFreq", 0);
  EXPECT_TRUE(accepts(16501));
}

TEST_F(FlatPanel, EnablingKeepsTheScalerAsSourceAndDisablingStopsTheLink) {
  Use(Family::k44);
  Display& dfp = Create();
  SetReg(0x50, 1 << 25);
  // Bits 10 and 11 of 0x284 choose the source. For controller 0 the scaler's 0x800 stays while
  // 0x400 is cleared; controller 1 selects 0x400 even over the scaler. Enabling also swaps bit 1
  // for bits 0 and 2, and disabling leaves just bit 1.
  for (auto [before, controller, after] : {std::array{0x802u, 0u, 0x805u}, {0x402, 0, 0x005}, {0x802, 1, 0x405}}) {
    SetReg(0x284, before);
    dfp->DisplayEnableOutput(dfp.data(), controller);
    EXPECT_THAT((std::array{Reg(0x284), Reg(0x2A4), Reg(0x50)}), ElementsAre(after, 0x40, 1 << 25));
    dfp->DisplayDisableOutput(dfp.data(), controller);
    EXPECT_THAT((std::array{Reg(0x284), Reg(0x2A4)}), ElementsAre(0x2, 0x43));
  }
}

TEST_F(FlatPanel, PowerPinsSwitchInOrderAroundTheTransmitter) {
  Use(Family::k42);
  Table on = Table().Bytes({0});
  // Each step holds a mask of pins to keep, the pin to set and a delay in milliseconds: 10 + 20 +
  // 40 gives the 70 expected below.
  for (uint32_t pin : {1, 2, 4}) on.Dwords({~pin, pin}).Words({pin * 10});
  AddPowerGpioList(23, Table().Words({0, AddBiosTable(on), 0}));
  Display& dfp = Create();

  std::vector<std::pair<uint32_t, bool>> steps;
  // Hooked after creation so that only the enable is recorded. Each write is paired with the
  // transmitter bit at that moment, which shows that the link comes up after pin 2 and before pin
  // 4.
  chip().OnWrite(0x19C / 4, [&](const sim::RegisterWrite& write) { steps.push_back({write.value, Reg(0x284) & 4}); });
  EXPECT_EQ(TimeTaken([&] { dfp->DisplayEnableOutput(dfp.data(), 1); }).count(), 70);
  EXPECT_THAT(steps, ElementsAre(FieldsAre(1, false), FieldsAre(3, false), FieldsAre(7, true)));
  EXPECT_THAT((std::array{Reg(0x198), Reg(0x1A0), Reg(0x284), Reg(0x2A4)}), ElementsAre(0, 7, 0x2005, 1));
}

TEST_F(FlatPanel, HotPlugIsArmedOnlyWhileAPanelIsThere) {
  Use(Family::k44);
  Display& dfp = Create();
  EXPECT_FALSE(dfp->DisplayIsHotPluggable(dfp.data()));
  adapter().outputs().Plug({sim::Output::kPanel});
  EXPECT_TRUE(dfp->DisplayIsHotPluggable(dfp.data()));
  EXPECT_EQ(Reg(0x284), 0x1100u);
  adapter().outputs().Unplug(sim::Output::kPanel);
  // Unplugging calls nothing in the object; this query is where it has to drop the two bits that
  // were set while the panel was there.
  dfp->DisplayDdcPostQuery(dfp.data(), true);
  EXPECT_EQ(Reg(0x284), 0u);
}

TEST_F(FlatPanel, AnEdidFromTheRegistryOrTheBiosReplacesDdc) {
  Use(Family::k44);
  // With emulation on, the object offers no DDC line operations and reports a panel even before
  // there is an EDID to read.
  SetValue("DFPRULE_UseEmulatedEdid", 1);
  Display* dfp = &Create();
  EdidBuffer edid{.size = 256};
  EXPECT_TRUE(dfp->table.DisplayDetect(dfp->data()));
  EXPECT_EQ(dfp->table.DisplayDdcReadLine, nullptr);
  EXPECT_FALSE(dfp->table.DisplayReadEdid(dfp->data(), edid));
  SetValue("DFPOption_EmulatedEdid", sim::RegistryValue{.data = sim::PanelEdid()});
  EXPECT_TRUE(dfp->table.DisplayReadEdid(dfp->data(), edid));
  EXPECT_EQ(edid.size, 128u);

  AddPowerGpioList(23, Table().At(6));
  // The registry EDID is still set, so the 256 bytes and version 0x200 show that the BIOS table
  // goes first. They also show that size is rewritten, as it held 128 from the last read.
  PointHeader(76, AddBiosTable(Table().Bytes({0x20}).At(75).Bytes({0x06})));
  dfp = &Create();
  EXPECT_TRUE(dfp->table.DisplayReadEdid(dfp->data(), edid));
  EXPECT_THAT((std::array{edid.size, edid.version}), ElementsAre(256, 0x200));
}

TEST_F(FlatPanel, OnlyASixBitPanelIsFrameModulated) {
  Use(Family::k44);
  Display& dfp = Create();
  EdidBuffer edid{.data = {0x20}};
  for (auto [bits, control] : {std::pair{6, 0x20u}, {8, 0x08}}) {
    // Byte 75 carries the panel's bits per color here. DisplayInitializeDevice has to take it in
    // before the modulation request, which is the same for both depths.
    edid.data[75] = static_cast<uint8_t>(bits);
    dfp->DisplayInitializeDevice(dfp.data(), edid);
    dfp->DisplaySetFrameModulation(dfp.data(), 2);
    EXPECT_EQ(Reg(0x284), control);
  }
}

class BuiltInPanel : public ObjectTest {
 protected:
  Display& Create() {
    CreateController();
    CreateDisplays(LcdCreateObject);
    return DisplayOf(VOX_DISPLAY_LCD);
  }
  // Both bit 0 and bit 19 must be set; either one alone does not count as lit.
  bool IsLit() { return (Reg(0x2D0) & 0x80001) == 0x80001; }
};

TEST_F(BuiltInPanel, NeedsAMobileChipWithAPanelAndStartsSwitchedOff) {
  UseNotebook();
  // Makes the panel look lit before the object exists, so creation has to report it as active and
  // then spend 30 ms switching it off.
  SetReg(0x2D0, 0x80001);
  EXPECT_EQ(TimeTaken([&] { EXPECT_TRUE(Create()->ActiveAtStart); }).count(), 30);
  EXPECT_FALSE(IsLit());

  info.ChipFamily = Family::k23;
  EXPECT_THAT(CreateDisplays(LcdCreateObject), IsEmpty());
  // The family goes back first, so that the cleared register is the sole reason for the second
  // empty result.
  info.ChipFamily = Family::k43;
  SetReg(0x20, 0);
  EXPECT_THAT(CreateDisplays(LcdCreateObject), IsEmpty());
}

TEST_F(BuiltInPanel, ShowsTheModesThatTheBiosLists) {
  UseNotebook();
  Display& lcd = Create();
  for (auto [mode, shown] : {std::pair{Mode(800, 600, 50), true},
                             {Mode(320, 240), true},
                             {Mode(800, 600, 75), false},
                             {Mode(640, 480), false}}) {
    EXPECT_EQ(lcd->DisplayIsModeSupported(lcd.data(), mode), shown) << mode.width << "@" << mode.refresh;
  }
  ControllerTiming timing;
  ASSERT_TRUE(lcd->DisplayGetNativeTiming(lcd.data(), Mode(1024, 768), timing));
  EXPECT_EQ(timing, (ControllerTiming{0, 1344, 1024, 1048, 136, 806, 768, 771, 6, 6500}));

  std::array<VoxModeRecord, 25> modes;
  EXPECT_EQ(lcd->DisplayGetNativeModes(lcd.data(), modes), 1u);
  // Changes the refresh code in the panel table from 60 to 50 Hz, which raises the native modes
  // from one to four.
  PatchBios(64, 61, Table().Bytes({0x01}));
  Display& slow = Create();
  ASSERT_EQ(slow->DisplayGetNativeModes(slow.data(), modes), 4u);
  EXPECT_THAT(modes[3], FieldsAre(0x8000, 320, 240, 0, 50));
}

TEST_F(BuiltInPanel, ARefreshCodeWithoutARateOffersNone) {
  UseNotebook();
  PatchBios(64, 61, Table().Bytes({0xF9}));
  Display& lcd = Create();
  EXPECT_EQ(lcd->DefaultRefresh, 0u);
  // Callers must test this pointer, because it is null when the panel has no known rate.
  EXPECT_EQ(lcd->DisplaySetRefreshRate, nullptr);
}

TEST_F(BuiltInPanel, ChangesItsRefreshRateAndComesBackToTheBiosDividers) {
  UseNotebook();
  Display& lcd = Create();
  RefreshRateList list{};
  EXPECT_EQ(lcd->DisplayGetRefreshRates(lcd.data(), list, 0), 1u);
  ASSERT_EQ(lcd->DisplayGetRefreshRates(lcd.data(), list, 3), 2u);
  EXPECT_THAT((std::array{list.nativeRefresh, list.rates[0], list.rates[1]}), ElementsAre(60, 50, 40));

  ShowOn(lcd, Mode(1024, 768));
  lcd->DisplayEnableOutput(lcd.data(), 0);
  lcd->DisplaySetRefreshRate(lcd.data(), 40);
  // Other rates may be slightly off, but the return to 60 Hz must give exactly 65 MHz. With the
  // 1344 x 806 raster, 40 Hz would take about 43.33 MHz.
  EXPECT_NEAR(adapter().Mode().refresh, 40, 0.3);
  EXPECT_EQ(Reg(0x1C) >> 24, 16u);
  EXPECT_TRUE(IsLit());
  lcd->DisplaySetRefreshRate(lcd.data(), 60);
  EXPECT_EQ(adapter().Mode().pixelClock, 65e6);
}

TEST_F(BuiltInPanel, StaysDarkUnderAClosedLidWhenAskedTo) {
  UseNotebook();
  SetValue("KestrelLCD_FOLLOWLIDSTATE", 1);
  Display& lcd = Create();
  for (bool closed : {false, true}) {
    // The lid state reaches the panel through register 0x28, set during a BIOS call. The answer is
    // assigned anew in each pass because it refers to the loop's own variable.
    answerBios = [&](VIDEO_X86_BIOS_ARGUMENTS&) { SetReg(0x28, closed ? 0x10 : 0); };
    lcd->DisplayEnableOutput(lcd.data(), 0);
    EXPECT_EQ(IsLit(), !closed);
    EXPECT_EQ(lcd->DisplayDetect(lcd.data()), !closed);
  }
}

TEST_F(BuiltInPanel, TheSpreadPllShadowsThePixelPll) {
  UseNotebook(200, 0x80);
  Display& lcd = Create();
  ShowOn(lcd, Mode(1024, 768), 1);
  // Saved after the mode is set, so the comparison covers only what enabling the output does.
  const uint32_t control = Reg(0x3F8);
  lcd->DisplayEnableOutput(lcd.data(), 1);
  // Two percent down from a feedback of 260: 257.4, swinging by 2.57.
  EXPECT_THAT((std::array{Pll(49), Pll(50), Pll(51)}), ElementsAre(0x8000 | 27, 0x2A000 | 257, 0x2313));
  EXPECT_EQ(Reg(0x3F8), control);
  lcd->DisplayDisableOutput(lcd.data(), 1);
  EXPECT_THAT((std::array{Pll(48) & 3, Pll(51) & 1}), ElementsAre(3, 0));
}

TEST_F(BuiltInPanel, BlankingEndsOnAControllerThatNeverBlanks) {
  UseNotebook();
  Display& lcd = Create();
  ShowOn(lcd, Mode(1024, 768));
  // The status never reports blanking, so DisplayBlank has to give up waiting and still set bit 1
  // of 0x2D0. Hooked after ShowOn, so the mode is set with normal reads.
  chip().OnRead(0x5C / 4, [] { return 0u; });
  lcd->DisplayBlank(lcd.data(), 0, true);
  EXPECT_EQ(Reg(0x2D0) & 2, 2u);
}

TEST_F(BuiltInPanel, BorrowsGeneralPurposePinsForDdc) {
  UseNotebook();
  EXPECT_EQ(Create()->DisplayDdcReadLine, nullptr);
  // The two masks are the clock pin, 0x100, and the data pin, 0x200.
  AddPowerGpioList(21, Table().Bytes({0, 0, 6}).Dwords({0x100, 0x200}));
  Display& lcd = Create();
  SetReg(0x1AC, 0x301);
  SetReg(0x1B4, 0x100);
  const auto before = AllRegisters();

  lcd->DisplayDdcPreQuery(lcd.data());
  lcd->DisplayDdcWriteLine(lcd.data(), false, DdcLine::kData);
  // The query claims both pins and clears their output bits but keeps bit 0, which belongs to
  // others. Pulling data low then sets only 0x200 in 0x1B0. Afterwards every listed register must
  // be back at its earlier value.
  EXPECT_THAT((std::array{Reg(0x1A8), Reg(0x1AC), Reg(0x1B0)}), ElementsAre(0x300, 0x001, 0x200));
  EXPECT_TRUE(lcd->DisplayDdcReadLine(lcd.data(), DdcLine::kClock));
  lcd->DisplayDdcPostQuery(lcd.data(), true);
  EXPECT_THAT(Changes(before, AllRegisters()), IsEmpty());
}

}  // namespace
}  // namespace zrv::test
