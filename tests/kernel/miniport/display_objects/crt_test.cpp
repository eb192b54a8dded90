/*
 * Creates the analogue and component video outputs of a chip family and drives them through their
 * function pointers against simulated outputs and registers. The fixture first builds the
 * controller, then the displays, and hands back the one under test; position, size and sync tests
 * next show a mode on it, since those operations adjust a running raster. Several tests compare
 * register snapshots to prove that sensing and DDC transactions put back what they changed.
 */
#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using ::testing::IsEmpty;

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FieldsAre;

class Crt : public ObjectTest {
 protected:
  Display& Start(Family family = Family::k44, uint32_t type = VOX_DISPLAY_CRT) {
    Use(family);
    CreateController();
    CreateDisplays(CrtCreateObject);
    return DisplayOf(type);
  }
};

// Listing the outputs needs only the family, so no controller is created here. Family 46 yields an
// empty list.
TEST_F(Crt, EachFamilyGetsItsOutputs) {
  SetValue("HDTVRULE_HDTVVEKENABLE", 0);
  for (const auto& [family, types] :
       std::vector<std::pair<Family, std::vector<uint32_t>>>{{Family::k5, {0x1}},
                                                             {Family::k23, {0x1}},
                                                             {Family::k42, {0x1, 0x10}},
                                                             {Family::k44, {0x1, 0x10, 0x40}},
                                                             {Family::k46, {}}}) {
    Use(family);
    EXPECT_THAT(CreateDisplays(CrtCreateObject), ElementsAreArray(types)) << int(family);
  }
}

TEST_F(Crt, AnOutputWithoutAConnectorIsSkippedUnlessAllAreAskedFor) {
  Use(Family::k44);
  PatchBios(80, 2, Table().Words({0}));
  EXPECT_THAT(CreateDisplays(CrtCreateObject), ElementsAre(VOX_DISPLAY_CRT2));
  EXPECT_EQ(DisplayOf(VOX_DISPLAY_CRT2)->SharedTypes, VOX_DISPLAY_TV | VOX_DISPLAY_CV);
  // The value's presence is what counts: even as 0 it brings back the output whose connector word
  // was cleared.
  SetValue("EnableAllDevices", 0);
  EXPECT_THAT(CreateDisplays(CrtCreateObject), ElementsAre(VOX_DISPLAY_CRT, VOX_DISPLAY_CRT2));
}

TEST_F(Crt, HooksRemoveOperations) {
  Display& all = Start();
  EXPECT_THAT((std::array{all->AdjustCaps, all->FeatureCaps}), ElementsAre(0x541C00F0, 0x83F0));
  SetValue("CRTHOOK_EnableSibling", 0);
  // A hook stays on only at exactly 1, so 2 removes the operation just as 0 does.
  SetValue("CRTHOOK_SizeAdjustment", 2);
  SetValue("VOXTestEnvr", 1);
  EXPECT_THAT(CreateDisplays(CrtCreateObject), ElementsAre(VOX_DISPLAY_CRT));
  Display& fewer = DisplayOf(VOX_DISPLAY_CRT);
  // A removed operation disappears twice, from the capability bits and from the function table, so
  // callers may go by either.
  EXPECT_THAT((std::array{fewer->AdjustCaps, fewer->FeatureCaps}), ElementsAre(0x541C0030, 0x8010));
  EXPECT_EQ(fewer->DisplaySetSize, nullptr);
}

TEST_F(Crt, EveryKindOfDacSensesItsMonitorAndLeavesNoTrace) {
  for (auto [family, type] : {std::pair{Family::k44, VOX_DISPLAY_CRT},
                              {Family::k5, VOX_DISPLAY_CRT},
                              {Family::k44, VOX_DISPLAY_CRT2},
                              {Family::k45, VOX_DISPLAY_CRT2},
                              {Family::k42, VOX_DISPLAY_CRT2},
                              {Family::k8, VOX_DISPLAY_CRT2}}) {
    SCOPED_TRACE(testing::Message() << int(family) << ", " << type);
    Display& crt = Start(family, type);
    const sim::Output own = type == VOX_DISPLAY_CRT ? sim::Output::kCrt : sim::Output::kCrt2;
    // Both outputs are plugged at first and only the tested one is unplugged later. Sensing that
    // listens to the wrong DAC would then still report a monitor.
    for (sim::Output output : {sim::Output::kCrt, sim::Output::kCrt2}) adapter().outputs().Plug({output});
    EXPECT_TRUE(crt->DisplayDetect(crt.data()));

    adapter().outputs().Unplug(own);
    // Recognisable non-default values make a missing restore visible, where a register that
    // happened to be 0 might hide it.
    Pll(0x08) = Pll(0x2D) = 0xC3;
    SetReg(0xD04, 0x70000);
    SetReg(0x68, 0);
    const auto before = AllRegisters();
    EXPECT_FALSE(crt->DisplayDetect(crt.data()));
    // The DDC register reads back with its input pins.
    SetReg(0x68, Reg(0x68) & ~0x300u);
    EXPECT_THAT(Changes(before, AllRegisters()), IsEmpty());
  }
}

TEST_F(Crt, ThePowerStateKeepsTheControllerAndTellsABiosThatIsInCharge) {
  SetValue("Kestrel_ENABLEVBIOSANDSBIOSCONTROL", 1);
  Display& crt = Start();
  // As a lambda this reads the registers afresh at each call, so the three states can be compared
  // in the same form.
  const auto dac = [&] { return std::array{Reg(0x54), Reg(0x58) & 0x8000, Reg(0x7C), Reg(0xD04)}; };
  crt->DisplayEnableOutput(crt.data(), 1);
  EXPECT_THAT(dac(), ElementsAre(0x8000, 0, 1, 0));
  crt->DisplaySetDpms(crt.data(), dpms_state::kSuspend);
  EXPECT_THAT(dac(), ElementsAre(0x0800, 0x8000, 0, 0x70000));
  crt->DisplaySetDpms(crt.data(), 5);
  crt->DisplaySetDpms(crt.data(), dpms_state::kOn);
  EXPECT_THAT(dac(), ElementsAre(0x8000, 0, 1, 0));
  // Four operations lead to three BIOS calls, and the matcher checks their order as well as their
  // values.
  EXPECT_THAT(biosCalls,
              ElementsAre(BiosCall{0xA08E, 0, 0x201}, BiosCall{0xA08E, 0, 0x280}, BiosCall{0xA08E, 0, 0x281}));
}

TEST_F(Crt, TheExternalDacRefusesFastModes) {
  Display& crt = Start(Family::k8, VOX_DISPLAY_CRT2);
  EXPECT_TRUE(crt->DisplayIsModeSupported(crt.data(), Mode(1920, 1440, 60)));
  // Only the refresh rate differs from the accepted mode, so the refusal comes from the pixel
  // clock and not from the size.
  EXPECT_FALSE(crt->DisplayIsModeSupported(crt.data(), Mode(1920, 1440, 75)));
  EXPECT_EQ(crt->AdjustCaps & VOX_ADJ_H_SIZE, 0u);
}

TEST_F(Crt, PositionMovesTheSyncsAndComesBack) {
  Display& crt = Start();
  ShowOn(crt, Mode(1280, 1024));
  // A step moves the sync by 2 pixels or 2 lines, counted from the mode's own position and not
  // from the last one: after 10 gives 1348, -5 gives 1328 - 10 = 1318. The excessive 100 leaves
  // the vertical sync at 1030.
  for (auto [h, v, hSync, vSync] : {std::array{10, 0, 1348, 1024},
                                    {-5, 3, 1318, 1030},
                                    {0, 3, 1328, 1030},
                                    {0, 100, 1328, 1030},
                                    {0, 0, 1328, 1024}}) {
    crt->DisplaySetPosition(crt.data(), h, v);
    EXPECT_THAT((std::array{Reg(0x204) & 0x1FFF, Reg(0x20C) & 0xFFF}), ElementsAre(hSync, vSync)) << h << ", " << v;
  }
}

TEST_F(Crt, SizeChangesTheTotalsAtTheSameRefreshRate) {
  Display& crt = Start();
  ShowOn(crt, Mode(1280, 1024));
  // A larger picture means a smaller total, since the visible part then fills more of the sweep.
  // Horizontal step 3 takes 6 units of 8 pixels from 210, and vertical step -4 adds 12 lines to
  // 1065.
  for (auto [h, v, hTotal, vTotal] :
       {std::array{3, 0, 204, 1065}, {3, -4, 204, 1077}, {3, 100, 205, 1032}, {0, 0, 210, 1065}}) {
    EXPECT_TRUE(crt->DisplaySetSize(crt.data(), h, v));
    EXPECT_THAT((std::array{Reg(0x200) & 0x3FF, Reg(0x208) & 0xFFF}), ElementsAre(hTotal, vTotal)) << h << ", " << v;
    // Shortening the line from 211 to 205 units at an unchanged rate needs the pixel clock to fall
    // from 108 to about 104.9 MHz, so the totals and the clock must change together.
    EXPECT_NEAR(adapter().Mode().refresh, 60, 0.2);
  }
  // The shortest line leaves no room to make up for more lines, however often it is asked for.
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(crt->DisplaySetSize(crt.data(), 100, -100));
}

TEST_F(Crt, SizeSurvivesABlankRaster) {
  Display& crt = Start();
  ShowOn(crt, Mode(640, 480));
  // These raster values match no real mode, and the size calculation has to cope with them. The
  // size differs between the passes so that the second is a real change.
  for (auto [hTotal, size] : {std::pair{0u, 1}, {1023, 2}}) {
    SetReg(0x200, hTotal);
    SetReg(0x208, 1);
    EXPECT_TRUE(crt->DisplaySetSize(crt.data(), size, size));
  }
}

TEST_F(Crt, SyncPolaritiesStartAsTheModeHasThem) {
  Display& crt = Start();
  ShowOn(crt, Mode(1024, 768), 1);
  AdjustmentRange range;
  crt->DisplayGetHSyncRange(crt.data(), range);
  // The default of 1 is read from the running mode's polarity rather than being a fixed value.
  EXPECT_THAT(range, FieldsAre(1, 0, 1, 1));
  crt->DisplaySetHSync(crt.data(), 0);
  crt->DisplaySetCSync(crt.data(), 1);
  // The mode runs on the second controller, whose registers lie 0x100 above the first's. Changing
  // the horizontal polarity must leave the vertical one at 1.
  EXPECT_THAT((std::array{Reg(0x304) >> 23, Reg(0x30C) >> 23, Reg(0x3F8) >> 27}), ElementsAre(0, 1, 1));
}

TEST_F(Crt, TheDdcLinesAreThoseOfTheConnector) {
  Display& crt = Start(Family::k44, VOX_DISPLAY_CRT2);
  ConnectorRecord connector;
  crt->DisplayGetConnectorInfo(crt.data(), connector);
  EXPECT_EQ(connector.kind, ConnectorKind::kDviIntegrated);
  EXPECT_FALSE(crt->DisplaySetConnector(crt.data(), 0));

  // Leftover bits from an earlier use must not survive the start of a query; they are gone from
  // the value checked below.
  SetReg(0x64, 0x3);
  ASSERT_TRUE(crt->DisplayDdcPreQuery(crt.data()));
  crt->DisplayDdcWriteLine(crt.data(), false, DdcLine::kClock);
  EXPECT_EQ(Reg(0x64), 0x20100u);
  // The clock line is being pulled low and so reads low, while the released data line reads high.
  EXPECT_FALSE(crt->DisplayDdcReadLine(crt.data(), DdcLine::kClock));
  EXPECT_TRUE(crt->DisplayDdcReadLine(crt.data(), DdcLine::kData));
}

TEST_F(Crt, ADdc1MonitorGetsSyncOnlyForTheTransaction) {
  SetValue("VOXRULE_DDC1SUPPORT", 1);
  Display& crt = Start();
  crt->DisplayDetect(crt.data());
  // Storing the register as it reads now keeps input pins from appearing as a difference after the
  // transaction.
  SetReg(0x60, Reg(0x60));
  const auto before = AllRegisters();
  ASSERT_TRUE(crt->DisplayDdcPreQuery(crt.data()));
  // The test has set no mode, so this raster was started by the query itself to give the monitor
  // its sync.
  EXPECT_TRUE(adapter().Mode().enabled);
  EXPECT_EQ(adapter().Mode().width, 1024u);
  EXPECT_EQ(Reg(0x54), 0x8000u);
  crt->DisplayDdcPostQuery(crt.data(), true);
  EXPECT_THAT(Changes(before, AllRegisters()), IsEmpty());

  adapter().outputs().Unplug(sim::Output::kCrt);
  // With no monitor connected the query is refused.
  EXPECT_FALSE(crt->DisplayDdcPreQuery(crt.data()));
}

class ComponentVideo : public Crt {
 protected:
  void SetUp() override {
    SetValue("HDTVRULE_HDTVVEKENABLE", 1);
    cv = &Start(Family::k44, VOX_DISPLAY_CV);
  }

  uint32_t Access(DongleProperty operation, std::span<uint8_t> buffer) {
    return cv->table.DisplayAccessProperty(cv->data(), buffer, operation);
  }
  // One byte serves as both input and output. A set operation reads it, a get operation overwrites
  // it, and its final content is returned.
  uint8_t Exchange(DongleProperty operation, uint8_t byte = 0) {
    Access(operation, {&byte, 1});
    return byte;
  }
  // Which of 480i, 480p, wide 480p, 720p and 1080i are accepted.
  std::string Accepted() {
    std::string result;
    for (VoxModeRecord mode :
         {Mode(720, 480, 30), Mode(720, 480), Mode(856, 480), Mode(1280, 720), Mode(1920, 1080, 30)}) {
      // The 30 Hz entries stand for interlaced formats, whose rate counts whole frames, so the
      // flag is derived from the rate.
      if (mode.refresh == 30) mode.flags = mode_flag::kInterlaced;
      result += cv->table.DisplayIsModeSupported(cv->data(), mode) ? 'y' : '-';
    }
    return result;
  }

  Display* cv = nullptr;
};

TEST_F(ComponentVideo, TheDongleDecidesWhichFormatsAreOffered) {
  // Before a dongle has been described, only the two narrow 480-line formats are accepted.
  EXPECT_EQ(Accepted(), "yy---");
  struct Case {
    uint8_t address, byte;
    const char* accepted;
  };
  // The same byte means different things depending on the address: 0x08 allows two formats at 0x40
  // but all five at 0x42. The address is therefore set first.
  for (const Case& c : {Case{0x40, 0x00, "-----"},
                        {0x40, 0x08, "y--y-"},
                        {0x40, 0x52, "yyy-y"},
                        {0x42, 0x02, "yyy--"},
                        {0x42, 0x08, "yyyyy"}}) {
    Exchange(DongleProperty::kSetAddress, c.address);
    Exchange(DongleProperty::kSetFormats, c.byte);
    EXPECT_EQ(Accepted(), c.accepted) << int(c.byte);
    EXPECT_EQ(Exchange(DongleProperty::kGetFormats), c.byte);
  }
}

TEST_F(ComponentVideo, PropertiesStayInsideTheirBuffer) {
  Exchange(DongleProperty::kSetAddress, 0x42);
  ShowOn(*cv, Mode(1920, 1080, 30));
  std::array<uint8_t, 6> buffer{};
  EXPECT_EQ(Access(DongleProperty::kGetFormatMask, std::span(buffer).first(3)), 0u);
  // The command takes six bytes. A buffer one short gets none of them, not a truncated command,
  // and the returned count is 0.
  EXPECT_EQ(Access(DongleProperty::kGetModeCommand, std::span(buffer).first(5)), 0u);
  EXPECT_THAT(buffer, testing::Each(0));
  EXPECT_EQ(Access(DongleProperty::kGetModeCommand, buffer), 6u);
  EXPECT_THAT(buffer, ElementsAre(0x42, 3, 0x1F, 0x42, 1, 0xE0));
}

TEST_F(ComponentVideo, WhiteHasNoColourDifferenceAndTheSyncFollowsTheFormat) {
  const auto weight = [&](uint32_t offset, int shift, int bits) {
    return (static_cast<int32_t>(Reg(offset) >> shift << (32 - bits)) >> (32 - bits)) / 2048.0;
  };
  for (auto [mode, green, spacing] : {std::tuple{Mode(720, 480), 0.5016, 720u}, {Mode(1920, 1080, 30), 0.6111, 959}}) {
    ShowOn(*cv, mode);
    cv->table.DisplaySetSignalFormat(cv->data(), 1);
    cv->table.DisplaySetContrast(cv->data(), 201);
    EXPECT_NEAR(weight(0xD80, 19, 13), 0.4379 * 0.9 * 0.6831, 0.001);
    // White has equal red, green and blue, so the three weights of a colour difference row must
    // add up to 0. The small tolerance absorbs rounding to 2048ths.
    EXPECT_NEAR(weight(0xD80, 19, 13) + weight(0xD80, 3, 12) + weight(0xD84, 19, 12), 0, 0.002);
    EXPECT_NEAR(weight(0xD90, 19, 12) + weight(0xD90, 3, 12) + weight(0xD94, 19, 13), 0, 0.002);
    // Only the green luma weight is taken from the table: about 0.315 for 480 lines and 0.384 for
    // 1080, so using one standard's weights for both formats fails.
    EXPECT_NEAR(weight(0xD88, 3, 13), green * 0.9 * 0.6987, 0.001);
    EXPECT_EQ(Reg(0xD8C) & 0x1FFF, 524u);
    EXPECT_EQ(Reg(0xDC4), spacing << 16);
  }
}

}  // namespace
}  // namespace zrv::test
