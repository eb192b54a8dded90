/*
 * Checks how the controller object moves between power levels, and to new default clocks, on a
 * simulated notebook chip. SetUp plants a BIOS table of memory clock bands, Start adds a table of
 * levels and creates the controller, and the tests choose levels through the object's function
 * table and read the clocks back. Level 1 is the state that the chip starts in, so the BIOS's own
 * levels count from 2. A new memory clock waits for SetMode; a new engine clock alone does not.
 */
#include "tests/kernel/miniport/display_objects/object_fixture.h"

namespace zrv::test {
namespace {

using testing::Pair;

// The chip starts with a memory clock of 27000 and an engine clock of 25200; its PLLs make multiples of 450.
class PowerLevels : public ObjectTest {
 protected:
  void SetUp() override {
    UseNotebook();
    // This entry puts 0x51 into register 0x230, which the first test listens for. The band from
    // 7000 to 20000 points at it, so 13500 can be reached; 5400 lies outside both bands and
    // cannot.
    const uint32_t retune = AddBiosTable(Table().Words({0x230}).Dwords({0, 0x51}).Words({0xFFFF}));
    Table bands;
    bands.Bytes({1}).Words({7000, 20000}).Bytes({4}).Words({retune});
    bands.Bytes({1}).Words({20000, 30000}).Bytes({0xFF});
    PointHeader(90, AddBiosTable(bands));
  }

  // A memory clock of 0 keeps the running one. The byte 4 picks the bit that the first test finds
  // set in 0x198, 0x19C and 0x1A0 while the level runs.
  static Table Level(uint32_t flags, uint32_t memory, uint32_t engine, uint32_t refreshCode = 0) {
    return Table().Words({flags}).Dwords({memory, engine}).Bytes({refreshCode}).Words({0x19C / 4}).Bytes({4}).At(16);
  }
  void Start(std::vector<Table> levels) {
    Table table = Table().Bytes({4, 0, static_cast<uint32_t>(levels.size())}).Words({0});
    for (const Table& level : levels) table.Append(level);
    AddPowerGpioList(17, table);
    CreateController();
  }

  // The current level and their number.
  std::pair<uint32_t, uint32_t> Reported() {
    std::array<PowerLevelRecord, 16> levels;
    uint32_t current = 0, count = 0;
    EXPECT_TRUE(jqh->ControllerGetPowerLevels(jqh.data(), current, count, levels));
    return {current, count};
  }
  std::pair<uint32_t, uint32_t> Clocks() {
    ControllerClockInfo clocks{.size = sizeof clocks};
    jqh->ControllerGetClockInfo(jqh.data(), clocks);
    return {clocks.memory.running, clocks.engine.running};
  }
  PowerLevelResult Choose(uint32_t level) { return jqh->ControllerSetPowerLevel(jqh.data(), level); }
};

TEST_F(PowerLevels, ANewMemoryClockWaitsForAModeSetAndKeepsWhatVoxHasCharged) {
  Start({Level(0xC, 13500, 9000)});
  jqh->BandwidthLimit[0] -= FixedPoint{1000};
  // Of two levels, 0 and 3 do not exist and 1 already runs; the same 1 is taken further down, once
  // 2 runs.
  for (uint32_t bad : {0, 1, 3}) EXPECT_EQ(Choose(bad), PowerLevelResult::kBadLevel);
  EXPECT_EQ(Choose(2), PowerLevelResult::kAccepted);
  EXPECT_THAT(Clocks(), Pair(27000, 25200));

  uint32_t retuned = 0;
  chip().OnWrite(0x230 / 4, [&](const sim::RegisterWrite& write) { retuned |= write.value; });
  ASSERT_TRUE(SetMode(Mode(1024, 768), VOX_DISPLAY_LCD));
  EXPECT_THAT(Clocks(), Pair(13500, 9000));
  EXPECT_THAT(Reported(), Pair(2, 2));
  EXPECT_EQ(retuned, 0x51u);
  EXPECT_EQ(Reg(0x198) & Reg(0x19C) & Reg(0x1A0), 1u << 4);
  EXPECT_EQ(Reg(0x178) & 1 << 8, 0u) << "the memory must have left self-refresh";
  EXPECT_EQ((Pll(0x0F) | Pll(0x10) | Pll(0x11)) & 0x30003, 0u);
  // 135 * 32 * 0.8 is 3456 for a clock of 13500, and the 1000 charged above must survive the
  // recalculation, which leaves 2456.
  EXPECT_NEAR(jqh->BandwidthLimit[0].integer, 135 * 32 * 0.8 - 1000, 1);

  Choose(1);
  ASSERT_TRUE(SetMode(Mode(1024, 768), VOX_DISPLAY_LCD));
  EXPECT_THAT(Clocks(), Pair(27000, 25200));
  EXPECT_EQ(Reg(0x198) | Reg(0x19C) | Reg(0x1A0), 0u);
}

TEST_F(PowerLevels, TheEngineClockAloneMovesAtOnce) {
  Start({Level(0, 0, 9000)});
  EXPECT_EQ(Choose(2), PowerLevelResult::kApplied);
  EXPECT_THAT(Clocks(), Pair(27000, 9000));
  EXPECT_EQ(Choose(1), PowerLevelResult::kApplied);
  EXPECT_THAT(Clocks(), Pair(27000, 25200));
}

TEST_F(PowerLevels, OnePllMayFeedBothClocksAndLetGoAgain) {
  Start({Level(0x1, 13500, 13500), Level(0x2, 9000, 9000)});
  for (auto [level, memory, engine] : {std::array{2u, 13500u, 13500u}, {3, 9000, 9000}, {1, 27000, 25200}}) {
    Choose(level);
    ASSERT_TRUE(SetMode(Mode(800, 600), VOX_DISPLAY_CRT, 1));
    EXPECT_THAT(Clocks(), Pair(memory, engine));
  }
}

TEST_F(PowerLevels, SleepRestoresFullPowerUntilTheNextModeSet) {
  Start({Level(0, 0, 9000)});
  Choose(2);
  // Suspending does not forget the choice: level 2 comes back below without another Choose.
  jqh->ControllerSetEvent(jqh.data(), 0, ControllerEvent::kSuspend, 0);
  EXPECT_THAT(Clocks(), Pair(27000, 25200));
  ASSERT_TRUE(SetMode(Mode(800, 600)));
  EXPECT_THAT(Clocks(), Pair(27000, 9000));
}

TEST_F(PowerLevels, ALevelMayLowerThePanelsRefreshOrBeTooSlowForAMode) {
  // The refresh code 0 brings the panel down to the 50 Hz measured in the last line.
  Start({Level(0x10, 9000, 9000, 0)});
  const auto ask = [&](VoxModeRecord mode) {
    return jqh->ControllerSwitchPowerState(jqh.data(), 2, VOX_DISPLAY_CRT, nullptr, &mode);
  };
  EXPECT_EQ(ask(Mode(1024, 768, 60)), PowerLevelResult::kAccepted);
  EXPECT_EQ(ask(Mode(1024, 768, 75)), PowerLevelResult::kBandwidthExceeded);

  Choose(2);
  ASSERT_TRUE(SetMode(Mode(1024, 768), VOX_DISPLAY_LCD));
  EXPECT_NEAR(adapter().Mode().refresh, 50, 0.5);
}

TEST_F(PowerLevels, TheBiosTableIsNotTrusted) {
  // Of eight levels five are taken, which makes six with level 1.
  Start(std::vector(8, Level(0, 13500, 9000)));
  EXPECT_THAT(Reported(), Pair(1, 6));
  // One level that cannot be reached drops the good one before it as well.
  Start({Level(0, 13500, 9000), Level(0, 5400, 9000)});
  EXPECT_THAT(Reported(), Pair(1, 1)) << "the memory cannot be retuned for the second level";
  Pll(0x0A) &= ~0xFFu;
  EXPECT_THAT(Clocks(), Pair(0, 0));
}

TEST_F(PowerLevels, AClockChangeEndsEvenWhenTheEngineNeverIdles) {
  Start({Level(0, 13500, 9000)});
  // Both registers now read the same for ever, so a wait on them can end only by its own limit.
  chip().OnRead(0xE40 / 4, [] { return 1u << 31; });
  chip().OnRead(0x150 / 4, [] { return 0u; });
  Choose(2);
  EXPECT_LT(TimeTaken([&] { SetMode(Mode(800, 600)); }).count(), 1000);
}

TEST_F(PowerLevels, NewDefaultClocksAreCheckedAndAppliedAtTheNextModeSet) {
  CreateController();
  EXPECT_EQ(jqh->ControllerSetClocks, nullptr);
  SetValue("JQHRULE_ENABLEDYNAMICCLOCKSETTING", 1);
  CreateController();
  // This charge makes 9000 too slow below: by the first test's formula it carries 90 * 32 * 0.8 =
  // 2304, less than 3000, while 18000 carries 4608.
  jqh->BandwidthLimit[1] -= FixedPoint{3000};

  using enum SetClocksResult;
  // The last two numbers are the memory and the engine clock, and 0 leaves that clock alone. Just
  // the final request is accepted, so the refused ones must leave nothing behind for the mode set
  // to apply.
  for (auto [request, result] : {std::pair{ControllerClockRequest{0, 0, 0, 0}, kUnchanged},
                                 {{0, 1, 18000, 18000}, kSharingMismatch},
                                 {{0, 0, 18000, 6599}, kOutOfRange},
                                 {{0, 0, 30000, 0}, kOutOfRange},
                                 {{0, 0, 9000, 0}, kBandwidthExceeded},
                                 {{0, 0, 18000, 36000}, kPending}}) {
    EXPECT_EQ(jqh->ControllerSetClocks(jqh.data(), request), result);
  }
  // The second round shows that the clocks stay as the new default and are not used up by one mode
  // set.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(SetMode(Mode(800, 600)));
    EXPECT_THAT(Clocks(), Pair(18000, 36000));
  }
}

}  // namespace
}  // namespace zrv::test
