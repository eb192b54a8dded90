/*
 * Checks that switching on the second view takes one monitor away from the first, and that the
 * switch is refused when there is none to spare. The tests differ in how the first view comes to
 * hold both monitors: by a spanning mode or by a controller that drives two.
 */
#include <bit>

#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

// The first view holds both monitors when the second is switched on.
class ViewPair : public RequestTest {
 protected:
  uint32_t Connected() {
    return Escape(VOX_ESC_DETECT_DISPLAYS, 0, {}, sizeof(VoxDetectDisplaysReply))
        .As<VoxDetectDisplaysReply>()
        .connectedDisplays;
  }

  VoxControllerConfig Config(uint32_t controller, int view = 0) {
    return Escape(VOX_ESC_GET_CONTROLLER_CONFIG, controller, {}, sizeof(VoxControllerConfig), view)
        .As<VoxControllerConfig>();
  }

  void ExpectOneMonitorEachAfterTheSwitch() {
    const uint32_t both = Config(0).displays | Config(1).displays;
    ASSERT_EQ(std::popcount(both), 2);
    ASSERT_EQ(Request(IOCTL_VIDEO_SWITCH_DUALVIEW, Pack(1u), 0, 1).status, NO_ERROR);
    for (int view : {0, 1}) EXPECT_EQ(SetMode({0, 640, 480, 16, 60}, view).status, NO_ERROR);
    // bit_floor picks the highest display bit and the subtraction leaves the other: 0b1001 splits
    // into 8 and 1. Either view may end up with either monitor.
    EXPECT_THAT((std::array{Config(0, 0).displays, Config(1, 1).displays}),
                ::testing::UnorderedElementsAre(std::bit_floor(both), both - std::bit_floor(both)));
    EXPECT_TRUE(adapter().Mode(0).enabled && adapter().Mode(1).enabled);
  }
};

TEST_F(ViewPair, ASpanningDesktopGivesUpItsSecondController) {
  config.adapter.monitors.push_back({sim::Output::kCrt2});
  // Read as decimal digits, the bytes spell 2048, 0768, 0000 and 0060, which makes the mode set
  // below available.
  SetValue("VOXLargeDesktopModesBCD", {.data = {0x20, 0x48, 0x07, 0x68, 0, 0, 0, 0x60}});
  BootToDefaultMode();
  ASSERT_EQ(SetMode({0, 2048, 768, 32, 60}).status, NO_ERROR);
  ExpectOneMonitorEachAfterTheSwitch();
}

TEST_F(ViewPair, AControllerWithTwoMonitorsGivesUpOne) {
  config.adapter.monitors.push_back({sim::Output::kPanel});
  BootToDefaultMode();
  std::array configs{Config(0), Config(1)};
  // Controller 0 takes over all connected displays and controller 1 is emptied in the same
  // request.
  configs[0].displays = Connected();
  configs[1].displays = 0;
  ASSERT_EQ(Escape(VOX_ESC_SET_CONTROLLER_CONFIG, 0, Pack(configs), 8).status, NO_ERROR);
  ExpectOneMonitorEachAfterTheSwitch();
}

// The first view cannot give up its only monitor, so the second view is refused rather than tried for ever.
TEST_F(ViewPair, OneMonitorLeavesTheSecondViewOff) {
  BootToDefaultMode();
  const uint32_t displays = Config(0).displays;
  ASSERT_EQ(std::popcount(displays), 1);
  EXPECT_EQ(Request(IOCTL_VIDEO_SWITCH_DUALVIEW, Pack(1u), 0, 1).status, ERROR_INVALID_PARAMETER);
  // A refusal must change nothing: the first view keeps its monitor and its picture.
  EXPECT_EQ(Config(0).displays, displays);
  EXPECT_TRUE(adapter().Mode(0).enabled);
  EXPECT_FALSE(adapter().Mode(1).enabled);
}

}  // namespace
}  // namespace zrv::test
