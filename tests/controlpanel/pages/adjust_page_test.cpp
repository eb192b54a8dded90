#include <gmock/gmock.h>

#include <wingdi_paint.h>

#include <bit>
#include <cmath>
#include <limits>

#include "common/escape.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "platform/win32/controls/person.h"
#include "platform/win32/controls/picture.h"
#include "platform/win32/shell/display_panel.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

constexpr char kAdjustKey[] = R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)";
constexpr char kDisplay1[] = R"(\\.\DISPLAY1)";

enum : int {
  kTabs = 1040,
  kRedSlider = 1047,
  kGreenSlider = 1048,
  kRedText = 1050,
  kGreenText = 1051,
  kBlueText = 1052,
  kRedReset = 1053,
  kLinked = 1057,
  kDefaults = 1068,
  kVPositionMinus = 1058,
  kVPositionPlus = 1059,
  kHSizePlus = 1065,
  kHSync = 1072,
  kUndo = 1074,
};

constexpr size_t kVPosition = 5;
constexpr size_t kHSize = 6;
constexpr size_t kHSyncSlot = 17;

sim::RegistryValue Gamma(float value) { return sim::RegistryValue::Dword(std::bit_cast<uint32_t>(value)); }

class AdjustPage : public PageTest {
 protected:
  // The controller's ramp as the miniport holds it.
  static VoxGammaRecord8 Ramp(uint32_t controller = 0) {
    VoxGammaRecord8 ramp{};
    ramp.size = sizeof ramp;
    EXPECT_EQ(SendPacket(kDisplay1, VOX_ESC_GET_CONTROLLER_GAMMA, controller, nullptr, 0, &ramp, sizeof ramp), 0);
    return ramp;
  }
  static VoxAdjustmentValues Adjustment() {
    VoxAdjustmentValues values{};
    values.size = sizeof values;
    EXPECT_EQ(SendPacket(kDisplay1, VOX_ESC_GET_DISPLAY_ADJUSTMENT, 0, nullptr, 0, &values, sizeof values), 0);
    return values;
  }
  static VoxAdjustmentRanges Ranges() {
    VoxAdjustmentRanges ranges{};
    ranges.size = sizeof ranges;
    EXPECT_EQ(SendPacket(kDisplay1, VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, 0, nullptr, 0, &ranges, sizeof ranges), 0);
    return ranges;
  }
  void Drag(int slider, int position) { sim::DragTrackBar(GetDlgItem(page, slider), position); }
  std::optional<float> Stored(const std::string& name) const {
    const auto value = Value(name, kAdjustKey);
    if (!value || value->data.size() != 4) return std::nullopt;
    uint32_t bits = 0;
    std::memcpy(&bits, value->data.data(), 4);
    return std::bit_cast<float>(bits);
  }
};

// The red slider at 200 loads gamma 2 into red at once: level 64 becomes 128, the others stay. Apply keeps the value
// as the float's bits, also when the registry is reached through the registry service.
TEST_F(AdjustPage, ARedGammaOfTwoReachesTheControllerAndIsStoredOnApply) {
  for (const bool administrator : {true, false}) {
    SCOPED_TRACE(administrator ? "direct" : "through the registry service");
    Boot(false, administrator);
    ASSERT_NE(Open("zrvpadj"), nullptr);
    EXPECT_EQ(Text(kRedText), "1");
    Drag(kRedSlider, 200);
    EXPECT_EQ(Text(kRedText), "2");
    EXPECT_EQ(Text(kGreenText), "1");
    const VoxGammaRecord8 ramp = Ramp();
    EXPECT_EQ(ramp.ramp[64].red, 128);
    EXPECT_EQ(ramp.ramp[64].green, 64);
    EXPECT_EQ(ramp.ramp[64].blue, 64);
    EXPECT_EQ(ramp.ramp[255].red, 255);
    EXPECT_TRUE(ApplyEnabled());
    Apply();
    EXPECT_EQ(Value("DisplayGammaValueR", kAdjustKey), sim::RegistryValue::Dword(0x40000000));
    EXPECT_EQ(Stored("DisplayGammaValueG"), 1.0f);
    TearDown();
  }
}

TEST_F(AdjustPage, StoredValuesOutsideTheRangeOrNoNumberReadAsOne) {
  Boot();
  SetValue("DisplayGammaValueR", Gamma(std::numeric_limits<float>::quiet_NaN()), kAdjustKey);
  SetValue("DisplayGammaValueG", Gamma(5.0f), kAdjustKey);
  SetValue("DisplayGammaValueB", Gamma(0.35f), kAdjustKey);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  EXPECT_EQ(Text(kRedText), "1");
  EXPECT_EQ(Text(kGreenText), "1");
  EXPECT_EQ(Text(kBlueText), "0.35");
  EXPECT_EQ(SendMessageA(GetDlgItem(page, 1049), TBM_GETPOS, 0, 0), 35);
}

// Linked channels move by the same amount, each held within the range; a reset button resets all three.
TEST_F(AdjustPage, LinkedChannelsMoveTogether) {
  Boot();
  SetValue("DisplayGammaValueG", Gamma(3.8f), kAdjustKey);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  Click(kLinked);
  Drag(kRedSlider, 150);
  EXPECT_EQ(Text(kRedText), "1.5");
  EXPECT_EQ(Text(kGreenText), "4");
  EXPECT_EQ(Text(kBlueText), "1.5");
  EXPECT_EQ(SendMessageA(GetDlgItem(page, kGreenSlider), TBM_GETPOS, 0, 0), 400);
  Click(kRedReset);
  for (const int text : {kRedText, kGreenText, kBlueText}) EXPECT_EQ(Text(text), "1");
  EXPECT_EQ(Ramp().ramp[64].green, 64);
}

// Cancel loads the applied values again; an Apply that changed nothing writes the values but stores no display state.
TEST_F(AdjustPage, CancelReturnsTheControllerToTheAppliedGamma) {
  Boot();
  SetValue("DisplayGammaValueB", Gamma(2.0f), kAdjustKey);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  Drag(kRedSlider, 50);
  EXPECT_NE(Ramp().ramp[64].red, 64);
  TearDown();  // Closes the sheet with Cancel.
  Boot();
  SetValue("DisplayGammaValueB", Gamma(2.0f), kAdjustKey);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  Drag(kRedSlider, 50);
  SendMessageA(GetParent(page), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  const VoxGammaRecord8 ramp = Ramp();
  EXPECT_EQ(ramp.ramp[64].red, 64);
  EXPECT_EQ(ramp.ramp[64].blue, 128);
}

// Steps move a value by its step up to its bound, and a button whose value cannot move further is disabled. Undo
// after Apply sends the values read when the page started, not the applied ones.
TEST_F(AdjustPage, StepsStopAtTheirBoundsAndUndoReturnsToThePageStart) {
  Boot();
  const VoxAdjustmentRanges ranges = Ranges();
  const VoxAdjustmentValues start = Adjustment();
  const VoxAdjustmentRange& size = ranges.ranges[kHSize];
  ASSERT_LT(size.minimum, size.maximum);
  ASSERT_GT(size.step, 0);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  EXPECT_FALSE(Enabled(kUndo));
  const int steps = (size.maximum - start.values[kHSize] + size.step - 1) / size.step;
  for (int i = 0; i < steps; ++i) {
    ASSERT_TRUE(Enabled(kHSizePlus)) << i;
    Click(kHSizePlus);
  }
  EXPECT_EQ(Adjustment().values[kHSize], size.maximum);
  EXPECT_FALSE(Enabled(kHSizePlus));
  Click(kVPositionMinus);
  EXPECT_EQ(Adjustment().values[kVPosition],
            std::max(start.values[kVPosition] - ranges.ranges[kVPosition].step, ranges.ranges[kVPosition].minimum));
  EXPECT_TRUE(Enabled(kVPositionPlus));
  EXPECT_TRUE(Enabled(kUndo));
  Apply();
  EXPECT_FALSE(Enabled(kUndo));
  Click(kVPositionPlus);
  Click(kUndo);
  EXPECT_EQ(Adjustment().values[kHSize], start.values[kHSize]);
  EXPECT_EQ(Adjustment().values[kVPosition], start.values[kVPosition]);
}

TEST_F(AdjustPage, TheSyncBoxIsTickedForZeroAndDefaultsTakeTheRangesDefaults) {
  Boot();
  const VoxAdjustmentRanges ranges = Ranges();
  ASSERT_NE(Open("zrvpadj"), nullptr);
  EXPECT_EQ(Checked(kHSync), Adjustment().values[kHSyncSlot] == 0);
  const bool ticked = Checked(kHSync);
  Click(kHSync);
  EXPECT_EQ(Adjustment().values[kHSyncSlot], ticked ? 1 : 0);
  Click(kHSizePlus);
  Click(kDefaults);
  EXPECT_EQ(Adjustment().values[kHSize], ranges.ranges[kHSize].defaultValue);
  EXPECT_EQ(Adjustment().values[kHSyncSlot], ranges.ranges[kHSyncSlot].defaultValue);
  EXPECT_EQ(Checked(kHSync), ranges.ranges[kHSyncSlot].defaultValue == 0);
}

// The page is offered on both boards, and its caption names the mode of the display it adjusts.
TEST_F(AdjustPage, OpensOnEachBoardWithTheDisplaysMode) {
  for (const bool flatPanel : {false, true}) {
    SCOPED_TRACE(flatPanel ? "CRT and flat panel" : "one CRT");
    Boot(flatPanel);
    ASSERT_NE(Open("zrvpadj"), nullptr);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    ASSERT_TRUE(EnumDisplaySettingsA(kDisplay1, ENUM_CURRENT_SETTINGS, &mode));
    EXPECT_EQ(Text(1042), "Adjusting the display at " + std::to_string(mode.dmPelsWidth) + "x" +
                              std::to_string(mode.dmPelsHeight) + " " + std::to_string(mode.dmDisplayFrequency) + "Hz");
    TearDown();
  }
}

// One display is adjusted, so neither page shows a tab for it, and its gamma controls are live.
TEST_F(AdjustPage, OneDisplayLeavesTheTabStripEmptyAndTheControlsEnabled) {
  for (const uint32_t gammaOnly : {0u, 1u}) {
    SCOPED_TRACE(gammaOnly);
    Boot();
    SetValue("GammaOnly", sim::RegistryValue::Dword(gammaOnly), kAdjustKey);
    ASSERT_NE(Open("zrvpadj"), nullptr);
    ASSERT_NE(GetDlgItem(page, kTabs), nullptr);
    EXPECT_EQ(SendDlgItemMessageA(page, kTabs, TCM_GETITEMCOUNT, 0, 0), 0);
    for (const int id : {kRedSlider, kGreenSlider, kRedReset}) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;
    TearDown();
  }
}

TEST_F(AdjustPage, GammaOnlyShowsTheGammaPage) {
  Boot();
  SetValue("GammaOnly", sim::RegistryValue::Dword(1), kAdjustKey);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  EXPECT_EQ(GetDlgItem(page, kHSync), nullptr);
  Drag(kRedSlider, 200);
  Click(kDefaults);
  EXPECT_EQ(Text(kRedText), "1");
  EXPECT_EQ(Ramp().ramp[64].red, 64);
}

// When the first controller cannot be reported at the page's set-up, the gamma is read for the second, under
// names of its own.
TEST_F(AdjustPage, TheSecondControllerKeepsItsOwnValues) {
  Boot();
  SetValue("DisplayGammaValueR", Gamma(3.0f), kAdjustKey);
  SetValue("DisplayGammaValueR1", Gamma(2.0f), kAdjustKey);
  // Only this library in the panel, so that no other page's escapes come first: the page's set-up asks for the
  // adapter, the displays and the feature before controller 0.
  for (const char* other : {"zrvp3d", "zrvpcfg", "zrvpevis", "zrvpinf", "zrvpmon", "zrvpmscr"}) {
    std::string key(sim::kPanelExtensions);
    key += '\\';
    key += other;
    machine().registry().RemoveKey(key);
  }
  FailEscapes(3, 1);
  ASSERT_NE(Open("zrvpadj"), nullptr);
  EXPECT_EQ(Text(kRedText), "2");
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// A step button shows its arrow over its face: the arrow's black in the middle, and the face, not the picture's
// transparent yellow, beside it.
TEST_F(AdjustPage, StepButtonsShowTheirArrowsOverTheirFace) {
  Boot();
  ASSERT_NE(Open("zrvpadj"), nullptr);
  const auto pixel = [&](int id, int dx) {
    const sim::Image picture = sim::PictureOf(page);
    RECT item{}, whole{};
    GetWindowRect(GetDlgItem(page, id), &item);
    GetWindowRect(page, &whole);
    return picture.At(uint32_t((item.left + item.right) / 2 + dx - whole.left),
                      uint32_t((item.top + item.bottom) / 2 - whole.top));
  };
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const uint32_t facePixel = uint32_t(GetRValue(face)) << 16 | uint32_t(GetGValue(face)) << 8 | GetBValue(face);
  for (const int id : {kVPositionMinus, kVPositionPlus}) {
    EXPECT_EQ(pixel(id, 0), 0x000000u);
    EXPECT_EQ(pixel(id, -6), facePixel) << id;  // The picture's first column.
  }
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// Named for a display that left the desktop, the library moves to the adapter's display that is on it; its gamma
// then goes to the second controller but keeps the plain names.
TEST_F(AdjustPage, NamedForADetachedDisplayItMovesToTheAttachedOne) {
  Boot(true);
  // Clone leaves the second display device off the desktop, with the first one's controllers driving both displays.
  ASSERT_NE(Open("zrvpmscr"), nullptr);
  Click(1064);
  Apply();
  DISPLAY_DEVICEA second{};
  second.cb = sizeof second;
  ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 1, &second, 0));
  ASSERT_EQ(second.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, 0u);

  ASSERT_NE(Open("zrvpadj", R"(\\.\DISPLAY2)"), nullptr);
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  ASSERT_TRUE(EnumDisplaySettingsA(kDisplay1, ENUM_CURRENT_SETTINGS, &mode));
  EXPECT_THAT(Text(1042), ::testing::StartsWith("Adjusting the display at " + std::to_string(mode.dmPelsWidth) + "x" +
                                                std::to_string(mode.dmPelsHeight)));
  Drag(kRedSlider, 200);
  EXPECT_EQ(Ramp(1).ramp[64].red, 128);
  Apply();
  EXPECT_EQ(Stored("DisplayGammaValueR"), 2.0f);
  EXPECT_EQ(Stored("DisplayGammaValueR1"), std::nullopt);
}

}  // namespace
}  // namespace zrv::test
