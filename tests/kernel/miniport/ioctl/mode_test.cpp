/*
 * Sends mode, palette, child-display and rotation requests to a simulated adapter and checks the
 * replies against its registers and state. A test first edits the configuration or registry, then
 * boots, because the settings are in place when the driver starts. Tell gives the status of a
 * request, Ask its output record, and Request the raw reply, with a view number as last argument
 * where the second view is meant. DualView adds a second monitor for the child-display tests.
 */
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using Modes = RequestTest;
using Rotation = RequestTest;

constexpr uint32_t kInvalid = ERROR_INVALID_PARAMETER;
constexpr uint32_t kShort = ERROR_INSUFFICIENT_BUFFER;
constexpr VoxModeRecord kLargeMode{0, 1280, 1024, 32, 60};

TEST_F(Modes, TheDefaultModeComesFirstAndThenAnyOther) {
  Boot();
  EXPECT_EQ(DefaultMode(), (VoxModeRecord{0, 640, 480, 16, 60}));
  // The large mode is refused while the default mode has not been set; the same record is accepted
  // below.
  EXPECT_EQ(SetMode(kLargeMode).status, kInvalid);
  ASSERT_EQ(SetMode(DefaultMode()).status, NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_ACTIVATE_VIEW_MODE, kLargeMode), NO_ERROR);
  EXPECT_EQ(SetMode(kLargeMode).Word(0), 1u);
  // The upper halves follow from the mode: 0x9F is 159 = 1280 / 8 - 1, and in the next register
  // 0x3FF is 1023 = 1024 - 1.
  EXPECT_EQ(RegisterAtByte(0x200), 0x009F00D2u);
  EXPECT_EQ(RegisterAtByte(0x208), 0x03FF0429u);
  EXPECT_EQ(Ask<ControllerStateRecord>(IOCTL_ZRV_GET_CONTROLLER_STATE, 0u).source, (std::array{0, 0, 1280, 1024}));
  EXPECT_EQ(Request(IOCTL_ZRV_GET_CONTROLLER_STATE, Pack(1u), 52).status, kInvalid);
}

TEST_F(Modes, AModeOfTheStandardListCanBeSetByItsIndex) {
  BootToDefaultMode();
  const uint32_t count = Ask<VIDEO_NUM_MODES>(IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES).NumModes;
  constexpr uint32_t kSize = sizeof(VIDEO_MODE_INFORMATION);
  // One byte less than the whole list fails with the short-buffer error; the exact size succeeds.
  EXPECT_EQ(Request(IOCTL_VIDEO_QUERY_AVAIL_MODES, {}, count * kSize - 1).status, kShort);
  const Reply list = Request(IOCTL_VIDEO_QUERY_AVAIL_MODES, {}, count * kSize);
  ASSERT_EQ(list.bytes.size(), count * kSize);

  VIDEO_MODE_INFORMATION mode{};
  // The zeroed record lets the loop start, and the assertion ends the test before a read past the
  // list if no entry has width 1024 at 75 Hz.
  for (uint32_t i = 0; mode.VisScreenWidth != 1024 || mode.Frequency != 75; ++i) {
    ASSERT_LT(i, count);
    mode = list.As<VIDEO_MODE_INFORMATION>(i * kSize);
  }
  ASSERT_EQ(Tell(IOCTL_VIDEO_SET_CURRENT_MODE, mode), NO_ERROR);
  EXPECT_NEAR(adapter().Mode().refresh, 75, 0.5);
  EXPECT_EQ(Ask<VIDEO_MODE_INFORMATION>(IOCTL_VIDEO_QUERY_CURRENT_MODE).VisScreenWidth, 1024u);
  // Nothing but the index changes here, so the refusal shows that the request goes by ModeIndex
  // and not by the sizes beside it.
  mode.ModeIndex = count;
  EXPECT_EQ(Tell(IOCTL_VIDEO_SET_CURRENT_MODE, mode), kInvalid);
}

TEST_F(Modes, TheTableIsNeverWrittenPastTheOutput) {
  Boot();
  const auto count = Ask<uint32_t>(IOCTL_ZRV_GET_MODE_COUNT);
  // The input asks for all modes while the output has room for ten, so this case depends on the
  // count being above 10.
  EXPECT_EQ(Request(IOCTL_ZRV_GET_MODE_TABLE, Pack(count), 10 * sizeof(VoxModeRecord)).status, kShort);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_MODE_TABLE, Pack(count), count * sizeof(VoxModeRecord)).status, NO_ERROR);
}

TEST_F(Modes, BothChipsOfABoardTakeTheMode) {
  config.adapter.topology = sim::Topology::kTwoChip;
  BootToDefaultMode();
  ASSERT_EQ(SetMode(kLargeMode).status, NO_ERROR);
  EXPECT_EQ(chip(1).Get<sim::DisplayControllers>().Mode(0).width, 1280u);
  // Both chips run the mode, yet their words differ: 132 is 128 + 4, and the 4 is on the first
  // chip alone.
  EXPECT_EQ(chip(0).Stored(103), 132u);
  EXPECT_EQ(chip(1).Stored(103), 128u);
}

TEST_F(Modes, ColoursReachThePalette) {
  BootToDefaultMode();
  SetMode({0, 640, 480, 8, 60});
  // Two colours starting at index 7: red goes to entry 7 and blue to entry 8, which is the one
  // read back.
  const Bytes table = Pack(uint16_t{2}, uint16_t{7}, VIDEO_CLUTDATA{0xFF, 0, 0}, VIDEO_CLUTDATA{0, 0, 0xFF});
  ASSERT_EQ(Request(IOCTL_VIDEO_SET_COLOR_REGISTERS, table).status, NO_ERROR);
  const sim::PaletteEntry entry = adapter().controllers().PaletteOf(0)[8];
  EXPECT_EQ(entry.red, 0);
  // Above 1000 although 0xFF went in, so the palette holds components wider than 8 bits.
  EXPECT_GT(entry.blue, 1000);
  // The header still announces two colours, but the last one lacks a byte.
  EXPECT_EQ(Request(IOCTL_VIDEO_SET_COLOR_REGISTERS, {table.begin(), table.end() - 1}).status, kShort);

  Bytes ramp(kGammaRampBytes, 0x40);
  EXPECT_EQ(Request(IOCTL_ZRV_SET_GAMMA_RAMP, Bytes(1024)).status, kShort);
  ASSERT_EQ(Request(IOCTL_ZRV_SET_GAMMA_RAMP, ramp).status, NO_ERROR);
  EXPECT_EQ(Request(IOCTL_ZRV_GET_GAMMA_RAMP, {}, kGammaRampBytes).bytes, ramp);
}

class DualView : public RequestTest {
 protected:
  static constexpr uint32_t kFirstCrt = 0x10000000;
  static constexpr uint32_t kSecondCrt = 0x10000001;

  // Runs before Boot, so a test can still change the monitors or the topology.
  void SetUp() override { config.adapter.monitors.push_back({sim::Output::kCrt2}); }
  uint32_t Switch(uint32_t on) { return Request(IOCTL_VIDEO_SWITCH_DUALVIEW, Pack(on), 0, 1).status; }
  uint32_t StateOf(uint32_t child) { return Ask<uint32_t>(IOCTL_VIDEO_GET_CHILD_STATE, child); }
  // The count is sent apart from the single child record, so a count of 2 makes an input that is
  // too short. Word 0 of the reply is the verdict, 1 for acceptable and 0 for not; the status
  // tells whether the question itself was valid.
  Reply Validate(uint32_t count, VIDEO_CHILD_STATE child) {
    return Request(IOCTL_VIDEO_VALIDATE_CHILD_STATE_CONFIGURATION, Pack(count, child), 4);
  }
};

TEST_F(DualView, TheSecondViewIsSwitchedOnAtOnceAndOffAtItsReset) {
  BootToDefaultMode();
  // On this board the second view takes no mode until it has been switched on.
  EXPECT_EQ(SetMode({0, 640, 480, 16, 60}, 1).status, kInvalid);
  ASSERT_EQ(Switch(1), NO_ERROR);
  ASSERT_EQ(SetMode(DefaultMode(1), 1).status, NO_ERROR);
  EXPECT_TRUE(adapter().Mode(1).enabled);
  EXPECT_EQ(StateOf(kFirstCrt), VIDEO_CHILD_ACTIVE);
  EXPECT_EQ(StateOf(kSecondCrt), VIDEO_CHILD_ACTIVE | VIDEO_CHILD_DETACHED);
  EXPECT_EQ(view().QueryChild(2).id, 0x10000091u);
  EXPECT_EQ(Validate(1, {kFirstCrt, 1}).Word(0), 0u);

  // Switching off is only noted; the flag stays set until the second view is reset.
  Switch(0);
  EXPECT_TRUE(Adapter(1).DualViewFlags.Has(DualViewFlag::kEnabled));
  Request(IOCTL_VIDEO_RESET_DEVICE, {}, 0, 1);
  EXPECT_FALSE(Adapter(1).DualViewFlags.Has(DualViewFlag::kEnabled));
  EXPECT_EQ(StateOf(kSecondCrt), 0u);
}

TEST_F(DualView, OneMonitorIsNotEnough) {
  config.adapter.monitors.pop_back();
  BootToDefaultMode();
  EXPECT_EQ(Switch(1), kInvalid);
  EXPECT_EQ(StateOf(kFirstCrt), VIDEO_CHILD_ACTIVE);
}

TEST_F(DualView, EachFunctionOfADualFunctionBoardIsSwitchedOnByItsMode) {
  config.adapter.topology = sim::Topology::kDualFunction;
  Boot();
  // Neither view needs the switch request here, unlike the second view of the single board above.
  for (int number : {0, 1}) {
    EXPECT_FALSE(Adapter(number).DualViewFlags.Has(DualViewFlag::kEnabled));
    EXPECT_EQ(SetMode({0, 640, 480, 16, 60}, number).status, NO_ERROR);
    EXPECT_TRUE(adapter().Mode(number).enabled);
  }
}

TEST_F(DualView, TheHotKeyMayChooseOnlyConnectedDisplays) {
  BootToDefaultMode();
  EXPECT_EQ(Validate(1, {kSecondCrt, 1}).Word(0), 1u);
  // A known child that is not connected may not be turned on, but turning it off is acceptable. An
  // unknown id such as 0x300 fails the request instead of giving a verdict.
  EXPECT_EQ(Validate(1, {0x210, 1}).Word(0), 0u);
  EXPECT_EQ(Validate(1, {0x210, 0}).Word(0), 1u);
  EXPECT_EQ(Validate(1, {0x300, 1}).status, kInvalid);
  EXPECT_EQ(Validate(2, {kFirstCrt, 1}).status, kShort);
}

TEST_F(DualView, TheHotKeysChoiceTakesEffectAtTheNextModeSet) {
  BootToDefaultMode();
  const VIDEO_CHILD_STATE choice[] = {{kFirstCrt, 0}, {kSecondCrt, 1}};
  ASSERT_EQ(Tell(IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION, 2u, choice), NO_ERROR);
  ASSERT_EQ(SetMode({0, 640, 480, 16, 60}).status, NO_ERROR);
  EXPECT_EQ(StateOf(kFirstCrt), 0u);
  EXPECT_EQ(StateOf(kSecondCrt), VIDEO_CHILD_ACTIVE);
}

TEST_F(DualView, AChoiceStopsAtAChildThatIsNoneOfOurs) {
  BootToDefaultMode();
  // What comes before it holds, what comes after it is not looked at.
  const VIDEO_CHILD_STATE choice[] = {{kSecondCrt, 1}, {0x300, 1}, {kFirstCrt, 1}};
  EXPECT_EQ(Tell(IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION, 3u, choice), kInvalid);
  // No mode was set after the choice, so the state query reports the choice itself. The first CRT
  // reads 0 because a new choice starts empty and its record came after the unknown id.
  EXPECT_EQ(StateOf(kSecondCrt), VIDEO_CHILD_ACTIVE);
  EXPECT_EQ(StateOf(kFirstCrt), 0u);
  EXPECT_EQ(StateOf(0x80000004), 0u);
  EXPECT_EQ(Tell(IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION, 4u, choice), kShort);
}

TEST_F(DualView, WithoutAModeTheHotKeyGoesToTheVideoBios) {
  Boot();
  ASSERT_EQ(Tell(IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION, 1u, VIDEO_CHILD_STATE{0x210, 1}), NO_ERROR);
  // Takes the latest recorded call, as earlier ones may stem from the boot.
  const VIDEO_X86_BIOS_ARGUMENTS call = machine().videoPort().BiosCalls().back();
  EXPECT_EQ((std::array{call.Eax, call.Ebx, call.Ecx}), (std::array{0xA084u, 0x100u, 0x8u}));
}

TEST_F(Rotation, ListedModesAndAnOverlayRuleItOut) {
  SetValue("NotSupportedRotationModes", sim::RegistryValue{.data = {0x06, 0x40, 0x04, 0x80, 0x12, 0x80, 0x10, 0x24}});
  BootToDefaultMode();
  const auto support = [&](uint32_t width, uint32_t height) {
    return Ask<RotationQueryReply>(IOCTL_ZRV_GET_SUPPORTED_ROTATIONS, RotationQuery{0, width, height}).support;
  };
  EXPECT_EQ(support(1280, 960), RotationSupport::kSupported);
  ASSERT_EQ(Tell(IOCTL_ZRV_ALLOCATE_OVERLAY, OverlayRequest{320, 240, 0}), NO_ERROR);
  EXPECT_EQ(support(1280, 960), RotationSupport::kNotWithOverlay);
  // The overlay is still allocated, yet the list is given as the reason: it takes precedence over
  // the overlay.
  EXPECT_EQ(support(1280, 1024), RotationSupport::kNotInThisMode);
  Tell(IOCTL_ZRV_FREE_OVERLAY);
  EXPECT_EQ(Tell(IOCTL_ZRV_IS_OVERLAY_ALLOCATED), kInvalid);
}

TEST_F(Rotation, EachViewKeepsItsOwnAngleUnlessPortraitIsOff) {
  Boot();
  EXPECT_EQ(Tell(IOCTL_ZRV_SET_ROTATION_ANGLE, RotationRequest{4, 1}), kInvalid);
  // Goes to the second view; after the restart the first view still has 0 and the second has 3.
  Request(IOCTL_ZRV_SET_ROTATION_ANGLE, Pack(RotationRequest{3, 1}), 0, 1);
  Restart();
  EXPECT_EQ(Adapter(0).RotationAngle, 0u);
  EXPECT_EQ(Adapter(1).RotationAngle, 3u);
  // The stored 3 is overridden at the next start.
  SetValue("DisablePortrait", 1);
  Restart();
  EXPECT_EQ(Adapter(1).RotationAngle, 0u);
}

// The angle chosen for the next mode is taken back by anything that is not an angle.
TEST_F(Rotation, AChoiceCanBeMadeAndTakenBackBeforeTheModeSet) {
  Boot();
  ASSERT_EQ(Tell(IOCTL_ZRV_SET_ROTATION_ANGLE, RotationRequest{1, 0}), NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_SET_ROTATION_STATE, RotationRequest{2, 0}), NO_ERROR);
  EXPECT_EQ(Adapter().RotationAngle, 2u);
  // The pending angle is 2 while the angle in use is still 1; the 7 below is accepted and puts the
  // pending one back to 1.
  EXPECT_EQ(Ask<uint32_t>(IOCTL_ZRV_GET_ROTATION), 1u);
  EXPECT_EQ(Tell(IOCTL_ZRV_SET_ROTATION_STATE, RotationRequest{7, 0}), NO_ERROR);
  EXPECT_EQ(Adapter().RotationAngle, 1u);
}

}  // namespace
}  // namespace zrv::test
