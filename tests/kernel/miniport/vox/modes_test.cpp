/*
 * Checks how the mode table is built and how a requested mode ends up on the controllers. Tests
 * describe outputs, rules and registry values first, then call Enable to build the table, or
 * Desktop to set a mode as well; later calls to Set change the running state. Results are read
 * from Listed, from Running for each controller, and from what the scripted board recorded.
 * Changes to the registry, the memory size or the outputs' limits are followed by a new Enable or
 * Desktop. The last test needs no adapter: it parses texts directly.
 */
#include "kernel/miniport/vox/monitor_key.h"
#include "tests/kernel/miniport/vox/vox_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using VoxModes = VoxTest;

TEST_F(VoxModes, RegistryListsShapeTheTable) {
  Add(VOX_DISPLAY_CRT);
  Rule("RESTRICTALL8BPPMODES");
  // A zero field in these records matches anything: here only the width has a minimum, and the
  // next list drops 1024x768 at every depth and rate.
  registry["VOXOPTION_MinResBCD"] = Bcd({Mode(800, 0, 0, 0)});
  registry["VOXOPTION_MaxResBCD"] = Bcd({Mode(1280, 1024, 0, 60)});
  registry["VOXRestrictedModes"] = Pack(std::array<uint16_t, 4>{1024, 768, 0, 0});
  registry["VOXRestrictedModes1"] = Pack(std::array<uint16_t, 4>{1280, 0, 16, 0});
  registry["VOXViewOnlyModesBCD"] = Bcd({Mode(1152, 864, 0, 0)});
  // Exactly one 1280x768 screen at 32 bits, 3932160 bytes. 1280x1024 at 32 bits needs 5242880 and
  // drops out, while its 16 bit form would fit but is removed by the second restricted list.
  memorySize = 1280 * 768 * 4;
  Enable();
  EXPECT_THAT(Listed(), ElementsAre(Mode(800, 600, 16), Mode(800, 600), Mode(1280, 768)));
  // A view-only mode is kept in the table though it is not listed. The 16 bit row is asked for
  // because 1152x864 at 32 bits takes 3981312 bytes, more than there is.
  EXPECT_TRUE(VoxFindMode(vox, Mode(1152, 864, 16)));
}

TEST_F(VoxModes, AFullTableStillServesBothControllers) {
  Add(VOX_DISPLAY_CRT);
  // Adds 700 modes of the board's own, more than the 640 rows the table holds, so building must
  // stop at the limit.
  for (uint32_t refresh = 100; refresh < 800; ++refresh) board.builtIn.push_back(Mode(640, 400, 8, refresh));
  Enable();
  EXPECT_EQ(VoxGetModeCount(vox), 640u);
  EXPECT_EQ(Listed(1).size(), 640u);
}

TEST_F(VoxModes, RulesLetTheDisplaysRestrictTheList) {
  Add(VOX_DISPLAY_CRT).largest = Mode(1280, 1024);
  Add(VOX_DISPLAY_CRT2).largest = Mode(800, 600);
  // The unconnected panel has the highest limit of the three. Only the rule that also counts
  // displays that are not connected lets 1600x1200 through.
  Add(VOX_DISPLAY_LCD).connected = false;
  outputs[2].largest = Mode(1600, 1200);
  for (auto [rule, largest] : {std::pair{"NONE", Mode(1600, 1200, 32, 85)},
                               {"ENUMDISPLAYSRESTRICTMODES", Mode(1600, 1200)},
                               {"DISPLAYSRESTRICTMODES", Mode(1280, 1024)},
                               {"DISPLAYSRESTRICTMODESLOWEST", Mode(800, 600)},
                               {"ENABLEDRIVERMODEPRUNNING", Mode(800, 600)}}) {
    // Each rule has to act alone, so the one before it is removed.
    registry.clear();
    Rule(rule);
    Enable();
    // The list runs from small to large, so its last row shows the limit in force.
    EXPECT_EQ(Listed().back(), largest) << rule;
  }
}

TEST_F(VoxModes, FlatPanelsStayWithinOneLink) {
  Add(VOX_DISPLAY_DFP);
  // The row has to exist, as the result is dereferenced; what is tested is whether any display on
  // the first controller accepts it.
  const auto supported = [&](const VoxModeRecord& mode) { return VoxFindMode(vox, mode)->displays[0] != 0; };
  Enable();
  // One link carries 165 MHz. 1600x1200 needs 162 MHz at 60 Hz and 202.5 at 75 Hz. 640x480 at 85
  // Hz is far below that and still refused, so the refresh rate is limited too.
  EXPECT_TRUE(supported(Mode(1600, 1200)) && supported(Mode(1280, 1024, 32, 75)));
  EXPECT_FALSE(supported(Mode(1600, 1200, 32, 75)) || supported(Mode(640, 480, 32, 85)));
  Rule("LIMITTMDSMODES");
  registry["VOX_DFPRestrictedModesBCD"] = Bcd({Mode(640, 480, 0, 0)});
  Enable();
  EXPECT_TRUE(supported(Mode(1280, 1024)) && supported(Mode(640, 480)));
  EXPECT_FALSE(supported(Mode(1280, 1024, 32, 75)) || supported(Mode(640, 480, 32, 75)));
}

TEST_F(VoxModes, ADisplaysOwnModeIsListedThroughAnyControllerThatReachesItsDisplay) {
  Add(VOX_DISPLAY_CRT);
  Add(VOX_DISPLAY_CRT2).connected = false;
  Rule("DYNAMICFIXEDDISPLAYMODEREPORTING");
  Enable();
  VoxModeEntry& row = *VoxFindMode(vox, Mode(1280, 768));
  row.mode.flags |= mode_flag::kNativeTiming;
  using Accepting = std::array<uint32_t, 2>;
  // One mask per controller. Bit 0 is the connected CRT and bit 1 the unconnected CRT2, so 0b10 on
  // both controllers lists nothing, while bit 0 on either one is enough.
  for (const auto& [displays, listed] : {std::pair{Accepting{0b01, 0}, true},
                                         {Accepting{0, 0b01}, true},
                                         {Accepting{0b10, 0b10}, false},
                                         {Accepting{0, 0}, false}}) {
    row.displays = displays;
    EXPECT_EQ(std::ranges::count(Listed(), Mode(1280, 768)), listed ? 1 : 0) << displays[0] << "," << displays[1];
  }
}

TEST_F(VoxModes, AStoredTimingAddsItsModeUnlessItsChecksumIsWrong) {
  Add(VOX_DISPLAY_CRT);
  // Horizontal numbers first, then vertical, then the clock in units of 10 kHz: 1200 * 730 * 60 =
  // 52560000, hence 5256. The other six stay zero.
  const std::array<uint32_t, 15> numbers = {1200, 1000, 1040, 80, 730, 700, 703, 4, 5256};
  Bytes value(4);
  uint32_t sum = 0;
  for (uint32_t number : numbers) {
    // A width of 0 and the number as height give four bytes of BCD, high digits first: 1200
    // becomes 00 00 12 00.
    const Bytes digits = Bcd({Mode(0, number)});
    value.insert(value.end(), digits.begin(), digits.begin() + 4);
    sum += number;
  }
  // The check value is the complement of the sum of the numbers themselves, not of their BCD
  // bytes. The sum is 10713, so the last two bytes are 0xD6 and 0x26.
  value.insert(value.end(), {0, 0, static_cast<uint8_t>(~sum >> 8), static_cast<uint8_t>(~sum)});
  registry["VOXDTMCRTBCD1000x700x0x60"] = value;
  registry["VOXNonStandardModesBCD"] = Bcd({Mode(1000, 700, 0)});

  // The stored timing has to be used whichever way the rule is set; the clock below shows that it
  // was.
  for (uint32_t cached : {0, 1}) {
    Rule("READDETAILEDTIMINGPERMODE", cached);
    Desktop(Mode(1000, 700));
    EXPECT_EQ(Running(), Mode(1000, 700));
    EXPECT_EQ(board.timings[0][0].timing.pixelClock, 5256);
  }
  // One wrong bit of the checksum is enough to lose the mode, even though the list of non-standard
  // modes still names it.
  ++registry["VOXDTMCRTBCD1000x700x0x60"].back();
  Enable();
  EXPECT_THAT(Listed(), Not(Contains(Mode(1000, 700))));
}

TEST_F(VoxModes, ASecondChipListsEveryRowOfTheFirstChipsTable) {
  Add(VOX_DISPLAY_CRT);
  Enable();
  // A copy, because the next Enable rebuilds the table in place.
  std::vector<VoxModeEntry> first(vox.Modes().begin(), vox.Modes().end());
  const std::vector<VoxModeRecord> listed = Listed();
  memorySize = 800 * 600 * 4;  // The other chip has less memory, and so builds a shorter table of its own.
  Enable();
  // Without a shorter table of its own, the comparison at the end would prove nothing.
  ASSERT_LT(VoxGetModeCount(vox), first.size());
  VoxUseSharedModeTable(vox, first, vox.connectedDisplays);
  EXPECT_EQ(Listed(), listed);
}

TEST_F(VoxModes, TheSearchGivesUpRefreshThenSizeAndCentresWhatIsLeft) {
  ScriptedDisplay& crt = Add(VOX_DISPLAY_CRT);
  crt.largest = Mode(1600, 1200, 0, 75);
  Desktop(Mode(1600, 1200, 32, 85));
  // The size is kept and only the rate falls, to the 75 Hz that the display can take.
  EXPECT_EQ(Running(), Mode(1600, 1200, 32, 75));
  EXPECT_EQ(VoxSetViewMode(vox, 0, Mode(1600, 1200, 32, 85), 0, 1600, false), 0u);
  Set(Mode(1024, 768, 32, 43));
  EXPECT_EQ(Running(), Mode(1024, 768));

  crt.largest = Mode(1280, 768);  // Not 4:3, so no stand-in
  Desktop(Mode(1600, 1200));
  EXPECT_EQ(Running(), Mode(1024, 768));

  crt.largest = Mode(800, 600);
  Desktop(Mode(1024, 768));
  // The 800x600 window is centred in the desktop: (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84.
  EXPECT_EQ(vox.controllers[0].source, (VoxRectangle{112, 84, 912, 684}));
  EXPECT_EQ(board.offset[0], (84 * 1024 + 112) * 4u);

  Rule("DONOTLOWERVIEW");
  Enable();
  VoxModeRecord mode = Mode(1024, 768);
  EXPECT_EQ(VoxValidateViewMode(vox, 0, mode, true), 0u);
}

TEST_F(VoxModes, TheSecondControllerGivesWayWhenBandwidthIsShort) {
  Add(VOX_DISPLAY_CRT), Add(VOX_DISPLAY_CRT2);
  board.table.BandwidthLimit = {{{700}, {700}}};
  Desktop(Mode(1600, 1200));
  // Repeats must first return the bandwidth the mode already holds; otherwise the second
  // controller would drop further each time.
  for (int again = 0; again < 3; ++again) Set(Mode(1600, 1200));
  EXPECT_EQ(Running(0), Mode(1600, 1200));
  EXPECT_EQ(Running(1), Mode(1152, 864));

  Rule("DISABLEBANDWIDTH");
  Desktop(Mode(1600, 1200));
  EXPECT_EQ(Running(1), Mode(1600, 1200));
  VoxReleaseViewControllers(vox, 0);
  EXPECT_EQ(vox.controllers[0].object->BandwidthLimit, board.table.BandwidthLimit);
}

TEST_F(VoxModes, TwoViewsShareTheMemory) {
  Add(VOX_DISPLAY_CRT), Add(VOX_DISPLAY_CRT2);
  // 8388608 bytes less 5242880 for 1280x1024 leave 3145728, which is exactly 1024x768 at 32 bits.
  // The repeated mode on view 0 fits only if its own memory is given back before it is claimed
  // again.
  memorySize = 8 << 20;
  Rule("NOFORCEBOOT");
  Enable();
  ASSERT_EQ(VoxEnableView(vox, 1), EnableViewStatus::kEnabled);
  EXPECT_EQ(Set(Mode(1280, 1024), 0), 0b01u);
  EXPECT_EQ(Set(Mode(1280, 1024), 0), 0b01u);
  EXPECT_EQ(Set(Mode(1280, 1024), 1), 0u);
  EXPECT_EQ(Set(Mode(1024, 768), 1), 0b10u);
}

TEST_F(VoxModes, ARefusalByAnObjectKeepsThePreviousMode) {
  Add(VOX_DISPLAY_CRT);
  Add(VOX_DISPLAY_CRT2).refusedWidth = 1280;
  Desktop(Mode(1024, 768));
  const auto free = vox.controllers[0].object->BandwidthLimit;
  // The first mode is refused by the second display and the second by the controller. In this
  // order the display's refusal is seen while the controller still accepts.
  for (const VoxModeRecord& mode : {Mode(1280, 1024), Mode(800, 600)}) {
    if (mode.width == 800) board.refusingController = 1;
    EXPECT_EQ(Set(mode), 0u);
    EXPECT_EQ(Running(0), Mode(1024, 768));
    EXPECT_EQ(Running(1), Mode(1024, 768));
    EXPECT_TRUE(SameMode(vox.views[0].mode, Mode(1024, 768)));
    EXPECT_TRUE(outputs[0].on && outputs[1].on);
    // A refused mode must also return the bandwidth it had claimed.
    EXPECT_EQ(vox.controllers[0].object->BandwidthLimit, free);
  }
}

TEST_F(VoxModes, ATallDesktopIsSplitIntoRowsWithARefreshForEach) {
  Add(VOX_DISPLAY_CRT), Add(VOX_DISPLAY_CRT2);
  registry["VOXLargeDesktopModesBCD"] = Bcd({Mode(1024, 1536, 0)});
  // One rate per controller; the 0 leaves the first at its usual rate.
  registry["VOXRefrRate1024x1536x0x60"] = Pack(0u, 85u);
  Desktop(Mode(1024, 1536));
  EXPECT_EQ(Running(0), Mode(1024, 768));
  EXPECT_EQ(Running(1), Mode(1024, 768, 32, 85));
  // The second row starts after 768 lines of 1024 pixels at four bytes each.
  EXPECT_EQ(board.offset[1], 768 * 1024 * 4u);
  EXPECT_TRUE(VoxIsSpanningView(vox, 0));
}

TEST_F(VoxModes, LeavingAPanelsNativeSizeIsReportedOnce) {
  Rule("LCDSHOWRESOLUTIONCHANGEMESSAGE");
  Add(VOX_DISPLAY_LCD).largest = Mode(1024, 768);
  Desktop(Mode(800, 600));
  Set(Mode(640, 480));
  EXPECT_THAT(messages, ElementsAre(0x11002));
}

TEST_F(VoxModes, APowerStateIsKeptOnlyWhileItCanCarryTheMode) {
  Add(VOX_DISPLAY_LCD);
  // The bandwidth of the two levels, the full one first.
  board.levelBandwidth = {2000, 200};
  Rule("EBBTIDEOPTIONENABLEDBYDEFAULT");
  Rule("EBBTIDEOPTIONCOLORDEPTHREDUCTION");
  Desktop(Mode(1024, 768));
  EXPECT_EQ(registry["VOXEbbtideOptions"], Pack(0x10001u));
  // The stored words are the event, a zero, the value, the state, the state it started with and
  // the states allowed as a mask.
  EXPECT_EQ(Pack(vox.ebbtide.events[2]), Pack(3u, 0u, 25u, 2u, 2u, 0b10u));

  // The request takes effect with the next mode. 1024x768 fits into the second level, but
  // 1600x1200 does not and forces the first again.
  vox.ebbtide.requestedState = 2;
  Set(Mode(1024, 768));
  EXPECT_EQ(board.level, 2u);
  Set(Mode(1600, 1200));
  EXPECT_EQ(board.level, 1u);
  Set(Mode(1280, 1024));
  EXPECT_THAT(messages, ElementsAre(0x11004, 0x11004, 0x11001, 0x10001, 0x12001));

  VoxSetAdapterPowerState(vox, dpms_state::kStandby);
  EXPECT_EQ(board.gpioCalls, 1);
}

TEST_F(VoxModes, AViewLockConfinesAControllerToItsRectangle) {
  Rule("SAVEPANLOCK");
  Add(VOX_DISPLAY_CRT);
  Add(VOX_DISPLAY_CRT2).largest = Mode(800, 600);
  // One rectangle per controller, and the empty one leaves the first free. In the 800 lines of the
  // second, 600 are centred, so it starts at line (800 - 600) / 2 = 100 and column 800.
  registry["VOXViewLock1600x1200x0x60"] = Pack(VoxRectangle{}, VoxRectangle{800, 0, 1600, 800});
  Desktop(Mode(1600, 1200));
  EXPECT_EQ(board.offset, (std::array<uint32_t, 2>{0, (100 * 1600 + 800) * 4}));
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The monitor key's texts come from an INF that anyone may write: only a whole, sound text counts.
TEST(MonitorKeyTexts, AreTakenOnlyWhenWhole) {
  const auto ranges = VoxParseModeRanges("31.5-80.0,55.0-75.125,+,+");
  ASSERT_TRUE(ranges);
  // Limits are kept in thousandths of the unit in the text, so 31.5 becomes 31500 and up to three
  // decimals count.
  EXPECT_EQ(ranges->horizontal.low, 31'500u);
  EXPECT_EQ(ranges->horizontal.high, 80'000u);
  EXPECT_EQ(ranges->vertical.high, 75'125u);
  EXPECT_TRUE(VoxParseModeRanges("30-70,50-90"));
  // Covers a missing or reversed range, an empty end, a sign, a fourth decimal, a number that
  // overflows 32 bits once multiplied by 1000, and commas used as decimal points.
  for (const char* text : {"", "31.0-80.0", "80.0-31.0,55.0-75.0", "31.0-80.0,55.0-", "-1.0-80.0,55.0-75.0",
                           "31.0-80.0,55.0-75.0000", "31.0-9999999.0,55-75", "31,0-80,0"}) {
    EXPECT_FALSE(VoxParseModeRanges(text)) << text;
  }
  // The text carries no refresh rate, so that field is 0.
  EXPECT_EQ(VoxParseMaxResolution("1280,1024"), (ModeLimit{1280, 1024, 0}));
  for (const char* text : {"", "1280", "1280,", ",1024", "0,1024", "1280,1024,", "1280x1024", "99999999999,1"}) {
    EXPECT_FALSE(VoxParseMaxResolution(text)) << text;
  }
}

}  // namespace
}  // namespace zrv::test
