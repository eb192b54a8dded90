/*
 * Checks display, gamma, refresh, bandwidth and overlay adjustments on scripted displays and a
 * scripted board. A test adds displays, alters their capability tables or the registry, and brings
 * up a desktop; after that it calls the adjustment functions or sends escapes. What reached the
 * hardware is read from the scripted objects, and what the driver keeps is read from vox. The
 * tables and registry values must be ready before the Desktop or Enable call that is to see them.
 */
#include "common/vox_escapes.h"
#include "kernel/miniport/vox/display_adjust.h"
#include "kernel/miniport/vox/overlay_adjust.h"
#include "tests/kernel/miniport/vox/vox_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Pair;

class VoxAdjustments : public VoxTest {
 protected:
  // Starts from the display's current values and changes one, because the functions under test
  // take the complete set.
  DisplayAdjustValues With(uint32_t kind, int32_t value) {
    DisplayAdjustValues values = vox.displays[0].AdjustmentValues;
    values[AdjustmentPosition(kind)] = value;
    return values;
  }
  void Adjust(uint32_t kind, int32_t value) { VoxApplyAdjustments(vox, vox.displays[0], With(kind, value)); }
};

TEST_F(VoxAdjustments, ValuesAreCheckedClampedAndKeptUntilTheDisplayIsLit) {
  ScriptedDisplay& crt = Add(VOX_DISPLAY_CRT);
  crt.table.AdjustCaps = VOX_ADJ_BRIGHTNESS | kSizeKinds;
  Enable();
  EXPECT_TRUE(VoxValidateAdjustments(vox.displays[0], With(VOX_ADJ_BRIGHTNESS, 35)));
  // 37 is refused by validation yet accepted by apply, which brings it to 35. Contrast is refused
  // because the display's capabilities do not include it.
  EXPECT_FALSE(VoxValidateAdjustments(vox.displays[0], With(VOX_ADJ_BRIGHTNESS, 37)));
  EXPECT_FALSE(VoxValidateAdjustments(vox.displays[0], With(VOX_ADJ_CONTRAST, 1)));

  Adjust(VOX_ADJ_BRIGHTNESS, 37);
  // The display is not lit yet, so the object has not been called and still shows -1. The kept
  // value goes out with the mode set.
  EXPECT_EQ(crt.brightness, -1);
  Set(Mode(640, 480, 16));
  EXPECT_EQ(crt.brightness, 35);

  Adjust(VOX_ADJ_H_SIZE, -10);
  Adjust(VOX_ADJ_H_SIZE, -30);  // Refused by the object
  // Both sizes are sent together, so this call also shows which horizontal size was kept: -10, not
  // the refused -30.
  Adjust(VOX_ADJ_V_SIZE, 7);
  EXPECT_THAT(crt.size, Pair(-10, 7));
}

TEST_F(VoxAdjustments, EachModeHasItsOwnPosition) {
  ScriptedDisplay& crt = Add(VOX_DISPLAY_CRT);
  crt.table.AdjustCaps = kPositionKinds;
  // The key names the mode by its size and refresh rate, with 0 in the place between them.
  registry["VOXCrt1024x768x0x60"] = Pack(ModeAdjustValues{3, -4});
  Desktop(Mode(1024, 768));
  EXPECT_THAT(crt.position, Pair(3, -4));
  Adjust(VOX_ADJ_H_POSITION, 9);
  // Cleared so that the mode set has to send the position again. The 16-bit mode gets the same 9
  // and -4, so the colour depth does not separate positions.
  crt.position = {};
  Set(Mode(1024, 768, 16));
  EXPECT_THAT(crt.position, Pair(9, -4));
  Set(Mode(800, 600));
  EXPECT_THAT(crt.position, Pair(0, 0));
}

TEST_F(VoxAdjustments, ATvInPlaybackHoldsItsPictureSettingsBack) {
  ScriptedDisplay& tv = Add(VOX_DISPLAY_TV);
  tv.table.AdjustCaps = VOX_ADJ_BRIGHTNESS | VOX_ADJ_KIND_10000;
  Desktop(Mode(800, 600));
  VIDEOPARAMETERS request{};
  request.dwCommand = VP_COMMAND_SET;
  // The record has no GUID yet and is refused for that before its command is carried out.
  EXPECT_EQ(VoxHandleVideoParameters(vox, 0, &request), VideoParametersResult::kBadRecord);
  request.Guid = GUID_VIDEOPARAMETERS;
  request.dwFlags = VP_FLAGS_TV_MODE;
  request.dwMode = VP_MODE_WIN_GRAPHICS | VP_MODE_TV_PLAYBACK;
  EXPECT_EQ(VoxHandleVideoParameters(vox, 0, &request), VideoParametersResult::kDone);
  EXPECT_EQ(tv.playback, 1);
  Adjust(VOX_ADJ_BRIGHTNESS, 80);
  // The new value is held back while playback is on, so the TV keeps 50.
  EXPECT_EQ(tv.brightness, 50);
}

TEST_F(VoxAdjustments, ASleepingDisplaySleepsThroughAModeSet) {
  ScriptedDisplay& crt = Add(VOX_DISPLAY_CRT);
  Desktop(Mode(800, 600));
  VoxSetActiveDisplayPower(vox, 0, dpms_state::kOff, 0);
  Set(Mode(1024, 768));
  EXPECT_FALSE(crt.on);
  VoxSetAllDisplaysPower(vox, dpms_state::kOn);
  EXPECT_TRUE(crt.on);
}

TEST_F(VoxAdjustments, GammaComesFromAllThreeColoursOrNone) {
  Add(VOX_DISPLAY_CRT);
  // Blue is missing, so red and green are not used either and the straight ramp stays: entry 2 is
  // 0x0202.
  registry["VOXDriverGammaData_Index0Red"] = registry["VOXDriverGammaData_Index0Green"] = Bytes(512, 0x11);
  Desktop(Mode(800, 600));
  EXPECT_EQ(board.gamma[2].red, 0x0202);
  registry["VOXDriverGammaData_Index0Blue"] = Bytes(512, 0x33);
  Desktop(Mode(800, 600));
  EXPECT_EQ(board.gamma[2], (ColorEntry<uint16_t>{0x1111, 0x1111, 0x3333}));

  // The scales are percentages with blue in the low part, applied to a straight ramp and not to
  // the stored colours. Entry 255 starts as 0xFF00: red at 200 would overflow and is held at
  // 0xFFFF, green at 100 stays, and blue at 50 becomes 0x7F80.
  registry["VOXGameGammaScale"] = Pack(200u << 16 | 100 << 8 | 50);
  VoxSetGameGamma(vox, 0, true);
  EXPECT_EQ(board.gamma[255], (ColorEntry<uint16_t>{0xFFFF, 0xFF00, 0x7F80}));
  VoxSetGameGamma(vox, 0, false);
  EXPECT_EQ(board.gamma[255].blue, 0x3333);
}

TEST_F(VoxAdjustments, TheOverlayTakesBandwidthAndThePanelsFullRefresh) {
  ScriptedDisplay& lcd = Add(VOX_DISPLAY_LCD);
  lcd.table.FeatureCaps |= VOX_DISPLAY_FEATURE_REFRESH_LIST;
  lcd.table.DefaultRefresh = 60;
  board.table.BandwidthLimit = {{{300}, {300}}};
  Desktop(Mode(1024, 768));
  vox.displays[0].ReducedRefreshRate = 50;
  vox.displays[0].flags.Set(DisplayFlag::kReducedRefreshWanted);
  Set(Mode(1024, 768));
  // A copy of the limits before any overlay, to prove later that freeing gives everything back.
  const auto free = vox.controllers[0].object->BandwidthLimit;

  // A refusal for lack of bandwidth must leave no trace: the overlay is not owned and the panel
  // stays at its reduced 50 Hz.
  EXPECT_FALSE(VoxAllocateOverlay(vox, 0, 3840, 1080, 1));
  EXPECT_FALSE(board.overlayOwned);
  EXPECT_EQ(lcd.refresh, 50u);
  EXPECT_TRUE(VoxAllocateOverlay(vox, 0, 1440, 480, 1));
  // Even a tiny overlay is refused while the first one is held.
  EXPECT_FALSE(VoxAllocateOverlay(vox, 0, 2, 2, 1));
  EXPECT_EQ(lcd.refresh, 60u);
  EXPECT_LT(vox.controllers[0].object->BandwidthLimit[0], free[0]);
  VoxFreeOverlay(vox, 0);
  // Freeing the overlay brings the reduced rate back, since the wish for it was kept all along.
  EXPECT_EQ(lcd.refresh, 50u);
  EXPECT_EQ(vox.controllers[0].object->BandwidthLimit, free);
}

// A stream's reservation takes what the controller object's operation counts; an object that claims the bandwidth
// operations but leaves that slot empty has the stream take nothing.
TEST_F(VoxAdjustments, AStreamReservesWhatTheControllerCountsForIt) {
  Add(VOX_DISPLAY_CRT);
  board.table.BandwidthLimit = {{{300}, {300}}};
  Desktop(Mode(1024, 768));
  ControllerObjectInterface& object = *vox.controllers[0].object;
  const auto free = object.BandwidthLimit;
  const auto reserve = [&](uint32_t type) {
    return Escape(VOX_ESC_OVERLAY_RESERVE_BANDWIDTH, 0, Pack(32u, 60u, 720u, 0u, 0u, 0u, type, 0u), 8);
  };

  ASSERT_EQ(object.ControllerGetModeBandwidth, nullptr);
  // The object claims the bandwidth operations although the slot checked above is empty. A
  // reservation must therefore succeed without calling it.
  ASSERT_TRUE(object.CapsA & controller_cap_a::kBandwidth);
  EXPECT_EQ(reserve(1).status, VoxStatus::kDone);
  EXPECT_EQ(object.BandwidthLimit, free);

  object.ControllerGetModeBandwidth = [](void*, const VoxModeRecord& stream, FixedPoint& need) {
    // A stream 720 wide counts as 72, the amount that the limit must drop by.
    need = {stream.width / 10};
  };
  EXPECT_EQ(reserve(2).status, VoxStatus::kDone);
  EXPECT_EQ(object.BandwidthLimit[0].integer, free[0].integer - 72);
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_FREE_BANDWIDTH, 2, {}, 0).status, VoxStatus::kDone);
  // Type 1 reserved nothing, and freeing it must not add anything to the limit either.
  EXPECT_EQ(Escape(VOX_ESC_OVERLAY_FREE_BANDWIDTH, 1, {}, 0).status, VoxStatus::kDone);
  EXPECT_EQ(object.BandwidthLimit, free);
}

TEST_F(VoxAdjustments, APanelTakesOnlyARefreshRateThatItOffers) {
  ScriptedDisplay& lcd = Add(VOX_DISPLAY_LCD);
  lcd.table.FeatureCaps |= VOX_DISPLAY_FEATURE_REFRESH_LIST;
  lcd.table.DefaultRefresh = 60;
  Add(VOX_DISPLAY_CRT).connected = false;
  Desktop(Mode(1024, 768));
  const VoxDisplayRecord& panel = vox.displays[0];
  const auto set = [&](uint32_t refresh, uint32_t size = 16) {
    return Escape(VOX_ESC_SET_REFRESH_RATE, 0, Pack(size, refresh, 0u, 0u), 0).status;
  };
  const auto rate = [&] { return Escape(VOX_ESC_GET_REFRESH_RATE, 0, {}, 16).reply; };
  EXPECT_THAT(Escape(VOX_ESC_GET_REFRESH_RATES, 0, {}, 48).reply,
              ::testing::ElementsAreArray(Pack(48u, 60u, 2u, 50u, 40u, std::array<uint32_t, 7>{})));
  EXPECT_EQ(rate(), Pack(16u, 60u, 0u, 0u));

  EXPECT_EQ(set(45), VoxStatus::kRefused);
  // The rate is one that the panel offers, so it is the stated size of 12 that causes the refusal.
  EXPECT_EQ(set(50, 12), VoxStatus::kInputTooShort);
  EXPECT_EQ(panel.ReducedRefreshRate, 0u);
  ASSERT_EQ(set(50), VoxStatus::kDone);
  EXPECT_EQ(lcd.refresh, 50u);
  EXPECT_EQ(rate(), Pack(16u, 50u, 0u, 0u));
  // The rate in use and the native one stay allowed, whatever the panel lists now.
  lcd.reducedRates = {40};
  EXPECT_EQ(set(50), VoxStatus::kDone);
  ASSERT_EQ(set(60), VoxStatus::kDone);
  EXPECT_EQ(lcd.refresh, 60u);

  // Under an overlay the panel must keep its full refresh, and the choice is not kept either.
  ASSERT_TRUE(VoxAllocateOverlay(vox, 0, 640, 480, 1));
  EXPECT_EQ(set(40), VoxStatus::kFailed);
  // The kept rate is still the 60 from the last successful call, so the failed 40 cannot take
  // effect once the overlay is gone.
  EXPECT_EQ(panel.ReducedRefreshRate, 60u);
  EXPECT_EQ(lcd.refresh, 60u);

  // The reply must say how large it is, as the request's size word does when both share a buffer.
  EXPECT_EQ(Escape(VOX_ESC_GET_REFRESH_RATE, 0, {}, 16, 20).status, VoxStatus::kOutputTooShort);
  EXPECT_EQ(Escape(VOX_ESC_GET_REFRESH_RATE, 1, {}, 16).status, VoxStatus::kFailed);
  EXPECT_EQ(Escape(VOX_ESC_SET_REFRESH_RATE, 1, Pack(16u, 60u, 0u, 0u), 0).status, VoxStatus::kFailed);
}

TEST_F(VoxAdjustments, OverlayValuesFollowTheDominantDisplayAndAreStored) {
  Add(VOX_DISPLAY_CRT), Add(VOX_DISPLAY_TV);
  registry["VOXTvDefaultOvlYUVBrightness"] = Pack(20);
  const auto set = [&](int32_t value) {
    return VoxSetOverlayAdjustment(vox, vox.controllers[0], OverlayAdjustKind::kBrightness, value);
  };
  Desktop(Mode(800, 600));
  VoxAllocateOverlay(vox, 0, 640, 240, 1);
  // Both displays are lit and the TV's default is the one applied, so the TV is the dominant
  // display here.
  EXPECT_EQ(board.overlayBrightness, 20);
  EXPECT_EQ(set(31), VoxStatus::kRefused);
  EXPECT_EQ(set(30), VoxStatus::kDone);

  VoxFreeOverlay(vox, 0);
  VoxAllocateOverlay(vox, 0, 640, 240, 8);  // RGB
  set(40);
  // With an RGB overlay the brightness stays 0, and the value of 40 does not replace the stored
  // 30, as the end of the test shows.
  EXPECT_EQ(board.overlayBrightness, 0);

  VoxRegistrySetting setting;
  // The driver hands out changed settings one at a time until kNotFound. The test stores the one
  // it gets in the registry, from where the next desktop reads it back.
  ASSERT_EQ(VoxNextOverlaySetting(vox, setting), VoxStatus::kDone);
  registry[setting.name.data()].assign(setting.data.begin(), setting.data.begin() + setting.length);
  EXPECT_EQ(VoxNextOverlaySetting(vox, setting), VoxStatus::kNotFound);
  Desktop(Mode(800, 600));
  VoxAllocateOverlay(vox, 0, 640, 240, 1);
  EXPECT_EQ(board.overlayBrightness, 30);
}

TEST_F(VoxAdjustments, StoredControllerSettingsAreHeldToTheirRanges) {
  // Static, because the table entries are plain function pointers and their lambdas cannot capture
  // locals.
  static int32_t blink, blanking;
  ControllerObjectInterface& table = board.table;
  table.CapsA |= controller_cap_a::kCursorBlink | controller_cap_a::kExpansion;
  table.CapsB |= controller_cap_b::kGetReducedBlanking;
  table.ModeCaps[0] |= controller_mode_cap::kExpansion;
  table.ControllerGetCursorBlinkRange = table.ControllerGetReducedBlankingRange = [](void*, AdjustmentRange& range) {
    range = {2, 0, 10, 2};
  };
  table.ControllerSetCursorBlink = [](void*, int32_t value) { blink = value; };
  table.ControllerSetReducedBlanking = [](void*, int32_t value) { blanking = value; };
  Add(VOX_DISPLAY_LCD);
  // The stored 99 lies above the range's upper end and is cut to 10, the blink value expected
  // below.
  registry["VOXChip_Index1"] = Pack(99, 1, 0, 0);
  // 6 fits the range and its step of 2. 5 falls between steps and gives 2, and since it comes
  // second, this also shows that the earlier 6 is not kept.
  for (auto [stored, applied] : {std::pair{6, 6}, {5, 2}}) {
    registry["VOXChipTMDSiReducedBlanking"] = Pack(stored);
    Desktop(Mode(800, 600));
    EXPECT_EQ(blanking, applied);
  }
  EXPECT_EQ(blink, 10);
  EXPECT_EQ(vox.controllers[0].featureWord, VOX_DISPLAY_LCD | display_request::kExpansion);
  // The stored expansion applies to the first controller and must not spill over to the second.
  EXPECT_FALSE(vox.controllers[1].flags.Has(ControllerFlag::kExpansion));
}

}  // namespace
}  // namespace zrv::test
