/*
 * Checks which displays each view and controller gets, how that choice is stored and restored, and
 * what happens as views are enabled, disabled and resumed. Tests add outputs and rules, then call
 * Enable or Desktop, which stands for a start of the driver; the registry outlives it, so a second
 * call acts as a restart. Display sets are bit masks in the order in which the outputs were added.
 * A change to an output's connection takes effect only after a new detection, resume or start.
 */
#include "kernel/miniport/vox/detection.h"
#include "kernel/miniport/vox/selection.h"
#include "tests/kernel/miniport/vox/vox_fixture.h"

namespace zrv::test {
namespace {

using enum EnableViewStatus;
using VoxViews = VoxTest;

constexpr uint32_t CRT = VOX_DISPLAY_CRT, LCD = VOX_DISPLAY_LCD, TV = VOX_DISPLAY_TV, DFP = VOX_DISPLAY_DFP,
                   CRT2 = VOX_DISPLAY_CRT2, DFP2 = VOX_DISPLAY_DFP2, CV = VOX_DISPLAY_CV;

TEST_F(VoxViews, AnInstanceNeedsADisplayAndTakesAtMostSeven) {
  EXPECT_FALSE(Initialize());
  // The eighth output repeats the first type and finds no room.
  for (int i = 0; i < 8; ++i) Add(1u << i % 7);
  ASSERT_TRUE(Initialize());
  EXPECT_EQ(vox.displayCount, 7u);
}

TEST_F(VoxViews, ARuleIsOnOnlyForFourBytesThatSayOne) {
  Add(CRT);
  Rule("NOFORCEBOOT");
  Rule("ENABLESHOWACSLIDER", 2);
  // A single byte is no valid setting: this 0 does not switch its rule off, and the 1 below does
  // not switch the other on.
  registry["VOXRULE_ENABLESHOWDCSLIDER"] = {0};
  registry["VOXRULE_DDC1SUPPORT"] = {1};
  Initialize();
  EXPECT_TRUE(vox.rules[VOXRULE_NOFORCEBOOT]);
  EXPECT_FALSE(vox.rules[VOXRULE_ENABLESHOWACSLIDER]);
  EXPECT_TRUE(vox.rules[VOXRULE_ENABLESHOWDCSLIDER]);
  EXPECT_FALSE(vox.rules[VOXRULE_DDC1SUPPORT]);
}

// Display n has type bit n here, so a display vector reads as a type set.
TEST_F(VoxViews, SchemesDealTheConnectedDisplaysToTheControllers) {
  // The controllers, views and connected displays are the input; first and second are the displays
  // expected on controllers 0 and 1.
  struct Case {
    std::vector<std::string> rules;
    uint32_t controllers, views, connected, first, second;
  };
  // With nothing connected a default display is still chosen. With one view both controllers
  // belong to it; with two, each view has its own, so CRT and DFP are then dealt out separately.
  const Case cases[] = {
      {{}, 2, 1, 0, CRT, 0},
      {{"SETLCDASDEFAULTDEVICE"}, 2, 1, 0, LCD, 0},
      {{}, 2, 1, CRT | DFP, CRT | DFP, 0},
      {{}, 2, 1, CRT | CRT2, CRT, CRT2},
      {{}, 2, 2, CRT | DFP, DFP, CRT},
      {{}, 2, 1, TV | CV, TV, 0},
      {{"SETCVASDEFAULTDEVICE"}, 2, 1, TV | CV, CV, 0},
      {{}, 1, 1, LCD | CRT | TV, LCD | CRT, 0},
      {{"ONEDISPLAYBOOTDEFAULT"}, 2, 1, CRT | LCD, LCD, 0},
      {{"NOCRTANDDFPONSAMECONTROLLER"}, 2, 1, CRT | DFP, DFP, CRT},
      {{"NOCRTTVANDDVIACTIVESIMULTANEOUSLY"}, 2, 1, CRT | DFP | TV, CRT | DFP, 0},
      {{"SETEXTTMDSONPRIMARYCONTROLLER"}, 2, 2, DFP | DFP2, DFP, 0},
      {{"MOBILEFEATURES"}, 2, 1, LCD | CRT | TV, LCD | CRT, TV},
      {{"MOBILEFEATURES"}, 2, 1, LCD | DFP | TV, LCD, DFP},
      {{"MOBILEFEATURES"}, 2, 2, LCD | CRT | TV, LCD, CRT},
      {{"MOBILEFEATURES"}, 1, 1, LCD | TV, LCD, 0},
      {{"MOBILEFEATURES", "SETCRTOVERLCDASDEFAULT"}, 2, 1, LCD | CRT, CRT, 0},
      {{"MOBILEFEATURES", "NOCRTANDLCDONSAMECONTROLLER"}, 2, 1, LCD | CRT, LCD, CRT},
      {{"MOBILEFEATURES", "NOCRTANDTVACTIVESIMULTANEOUSLY"}, 2, 2, CRT | TV, CRT, 0},
      {{"MOBILEFEATURES", "RESTRICT2ACTIVEDISPLAYS"}, 2, 1, LCD | CRT | TV, LCD | CRT, 0},
  };
  // All seven exist throughout. The connected set of a case is only used to look up a record in
  // the table, so no output has to be unplugged.
  for (int i = 0; i < 7; ++i) Add(1u << i);
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    registry.clear();
    for (const std::string& rule : c.rules) Rule(rule);
    board.table.ControllerCount = c.controllers;
    Enable();
    const VoxSelectionRecord& record = vox.objectData.At(c.views, c.connected);
    EXPECT_EQ(record.views[0].DisplaysOf(0), c.first);
    // The second controller is found in view 0 when there is one view and in view 1 when there are
    // two.
    EXPECT_EQ(record.views[c.views - 1].DisplaysOf(1), c.second);
  }
}

TEST_F(VoxViews, TheUsersChoiceSurvivesARestartButNotAChangeOfOutputs) {
  Add(CRT), Add(CRT2);
  Enable();
  // One view, with the second display on the first controller and nothing on the other.
  ASSERT_TRUE(VoxApplySelection(vox, VoxMakeSelection(1, 0b10, 0)));
  // The choice has to be recorded before it is saved, or the restart would not find it.
  VoxRecordDisplaySelection(vox);
  VoxSavePersistedState(vox);

  Enable();
  EXPECT_EQ(VoxGetViewDisplays(vox, 0), 0b10u);
  EXPECT_FALSE(vox.views[0].defaultModePending);

  // The new output is not even connected, but the set of outputs is no longer the one the choice
  // was made for.
  Add(TV).connected = false;
  Enable();
  EXPECT_EQ(VoxGetViewDisplays(vox, 0), 0b11u);
  EXPECT_TRUE(vox.views[0].defaultModePending);
}

TEST_F(VoxViews, TheLastSelectionHoldsWhenAnotherDisplayAppears) {
  Rule("USELASTSELECTEDSCHEME");
  Add(CRT);
  Add(CRT2).connected = false;
  Enable();
  VoxRecordDisplaySelection(vox);
  VoxSavePersistedState(vox);

  outputs[1].connected = true;
  Enable();
  EXPECT_EQ(VoxGetViewDisplays(vox, 0), 0b01u);
  // Without the stored selection the rule has nothing to hold on to, and both displays are used.
  registry.erase("VOXCurrentObjectData");
  Enable();
  EXPECT_EQ(VoxGetViewDisplays(vox, 0), 0b11u);
}

TEST_F(VoxViews, DamagedTablesAreRebuilt) {
  Add(CRT);
  Enable();
  const auto sound = registry;
  // The whole table is overwritten with one byte value. Comparing the registry afterwards shows
  // that the rebuilt table was also written back, equal to the first.
  for (uint8_t filler : {0x00, 0x05, 0x41, 0xFF}) {
    registry["VOXObjectData0"].assign(1024, filler);
    Enable();
    EXPECT_EQ(VoxGetViewDisplays(vox, 0), 1u);
    EXPECT_EQ(registry, sound);
  }
  registry.erase("VOXObjectData1");
  Enable();
  EXPECT_EQ(registry, sound);
}

TEST_F(VoxViews, ASecondViewNeedsADisplayAControllerAndBandwidth) {
  Add(CRT);
  Add(CRT2).connected = false;
  board.table.BandwidthLimit = {{{470}, {470}}};
  Desktop(Mode(1600, 1200));
  EXPECT_EQ(VoxEnableView(vox, 2), kBadView);
  EXPECT_EQ(VoxEnableView(vox, 1), kTooFewDisplays);
  outputs[1].connected = true;
  // Plugging in alone is not noticed; this updates the set of connected displays.
  VoxDetectDisplays(vox);
  EXPECT_EQ(VoxEnableView(vox, 1), kNoModeFits);
  // The failed attempt must leave no trace: still one view, and no display assigned to the second.
  EXPECT_EQ(VoxGetEnabledViewCount(vox), 1u);
  EXPECT_EQ(VoxGetViewDisplays(vox, 1), 0u);

  // The smaller mode frees enough bandwidth for a second view.
  Set(Mode(1024, 768));
  EXPECT_EQ(VoxEnableView(vox, 1), kEnabled);
  EXPECT_EQ(Set(Mode(800, 600), 1), 0b10u);
  EXPECT_EQ(Running(0), Mode(1024, 768));

  Desktop(Mode(800, 600));  // Now on both controllers
  EXPECT_EQ(VoxEnableView(vox, 1), kNoFreeController);
}

TEST_F(VoxViews, DisablingGivesEverythingBackAndRepeatsAreNotCounted) {
  Add(CRT);
  Desktop(Mode(1024, 768));
  EXPECT_EQ(VoxEnableView(vox, 0), kEnabled);
  // The return value is the number of views still enabled. View 1 never was, so the count stays at
  // 1, and disabling view 0 twice gives 0 both times.
  EXPECT_EQ(VoxDisableView(vox, 1, false), 1u);
  EXPECT_EQ(VoxDisableView(vox, 0, false), 0u);
  EXPECT_EQ(VoxDisableView(vox, 0, false), 0u);
  EXPECT_FALSE(outputs[0].on);
  EXPECT_EQ(Running(), VoxModeRecord{});
  // Memory and bandwidth must both be back at their full amounts.
  EXPECT_EQ(vox.freeMemory, memorySize);
  EXPECT_EQ(vox.controllers[0].object->BandwidthLimit, board.table.BandwidthLimit);
}

TEST_F(VoxViews, ThePanelIsTheDisplayToKeep) {
  Rule("ForceLCDOnPrimaryInExtDesktop");
  Add(CRT);
  Add(LCD).largest = Mode(1024, 768);
  Enable();
  EXPECT_EQ(vox.views[0].defaultMode, Mode(1024, 768, 16));
  // Bit 1 is the panel, which remains when one display has to go.
  EXPECT_EQ(VoxDropOneDisplay(vox, 0), 0b10u);
  // Puts the CRT on the first controller and the panel on the second, the arrangement that the
  // rule forbids for two views.
  VoxApplySelection(vox, VoxMakeSelection(1, 0b01, 0b10));
  EXPECT_EQ(VoxEnableView(vox, 1), kLcdMustBePrimary);
  EXPECT_EQ(VoxPickFallbackDisplays(vox), 0b10u);
}

TEST_F(VoxViews, ResumeMovesTheDesktopToWhatIsConnectedNow) {
  Rule("ENABLEVOXRESUMESUPPORT");
  Add(CRT);
  Add(CRT2).connected = false;
  Desktop(Mode(1024, 768));
  // The cable moves to the other output while the system sleeps; after the resume the same mode
  // must light that one instead.
  std::swap(outputs[0].connected, outputs[1].connected);
  VoxResumeDisplays(vox, 1);
  Set(Mode(1024, 768));
  EXPECT_FALSE(outputs[0].on);
  EXPECT_TRUE(outputs[1].on);
}

TEST_F(VoxViews, AnOutputThatMustBeDrivenIsLitOnlyWhileItIsSensed) {
  Add(CRT);
  ScriptedDisplay& tv = Add(TV);
  tv.connected = false;
  // An output of this kind has to be on while it is sensed.
  tv.table.ObjectFlags = display_object_flag::kIndexedEncoder;
  // With two controllers one is idle; with one, the only controller is already showing the CRT,
  // whose mode must be running again afterwards.
  for (uint32_t controllers : {2, 1}) {
    board.table.ControllerCount = controllers;
    Desktop(Mode(800, 600));
    const auto free = vox.controllers[0].object->BandwidthLimit;
    // Reset so that the value checked below comes from this detection and not from the start.
    tv.onWhenSensed.reset();
    EXPECT_EQ(VoxDetectDisplays(vox), 0b01u);
    EXPECT_EQ(tv.onWhenSensed, true);
    EXPECT_FALSE(tv.on);
    EXPECT_TRUE(outputs[0].on);
    EXPECT_EQ(Running(0), Mode(800, 600));
    EXPECT_EQ(Running(1), VoxModeRecord{});
    EXPECT_EQ(vox.controllers[0].object->BandwidthLimit, free);
  }
}

TEST_F(VoxViews, TheBiosCanChooseTheDisplaysAtStartAndInTextMode) {
  Rule("USEENABLEDATBOOTSCHEME");
  Rule("USEFSDOSDISPLAYSELECTION");
  Add(CRT);
  // Both outputs are connected, but only this one was active at the start, so it alone is lit
  // first.
  Add(CRT2).table.ActiveAtStart = true;
  board.table.CapsB |= controller_cap_b::kQueryValue;
  // The assignment stores the answer and also returns it, and a nonzero return reports success.
  board.table.ControllerQueryValue = [](void*, uint32_t, ControllerValueQuery& query) { return query.value = CRT; };
  Desktop(Mode(800, 600));
  EXPECT_TRUE(!outputs[0].on && outputs[1].on);
  // From here the BIOS's answer decides, and the desktop moves to the CRT.
  VoxRedetectDisplays(vox);
  Set(Mode(800, 600));
  EXPECT_TRUE(outputs[0].on && !outputs[1].on);
}

}  // namespace
}  // namespace zrv::test
