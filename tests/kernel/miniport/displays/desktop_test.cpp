// Display selection and mode setting on the simulated board, through the display driver's requests.
#include <gmock/gmock.h>

#include <array>
#include <set>

#include "common/ioctl_codes.h"
#include "common/miniport_requests.h"
#include "tests/support/miniport_fixture.h"

namespace zrv::test {
namespace {

using ::testing::ElementsAre;

// A first start refuses other modes until this one has been set, so the CRT tests below set it
// before they turn to the modes they are about.
constexpr VoxModeRecord kFirstMode = {0, 640, 480, 16, 60};

class Desktop : public MiniportTest {
 protected:
  // Only the status is kept, because the tests read what is really shown from the simulated
  // adapter and not from the reply.
  uint32_t Set(const VoxModeRecord& mode) {
    return Request(IOCTL_ZRV_SET_MODE, Pack(SetModeRequest{mode, 0, mode.width}), 4).status;
  }
  VoxModeRecord DefaultMode() { return Request(IOCTL_ZRV_GET_CURRENT_MODE, {}, 20).As<VoxModeRecord>(); }
  ControllerStateRecord State(uint32_t controller) {
    return Request(IOCTL_ZRV_GET_CONTROLLER_STATE, Pack(controller), 52).As<ControllerStateRecord>();
  }
};

TEST_F(Desktop, OnlyTheFirstStartInsistsOnTheDefaultMode) {
  constexpr VoxModeRecord kMode = {0, 1280, 1024, 32, 60};
  Boot();
  EXPECT_EQ(DefaultMode(), kFirstMode);
  // The same request succeeds two lines further down, so the refusal comes from the order of the
  // calls and not from the mode itself.
  EXPECT_EQ(Set(kMode), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Set(kFirstMode), NO_ERROR);
  EXPECT_EQ(Set(kMode), NO_ERROR);

  Restart();
  // After a restart the large mode may come first: no default mode is set in between.
  EXPECT_EQ(Set(kMode), NO_ERROR);
  // Both halves count in units of 8 pixels, less one: 0x9F is 159 = 1280 / 8 - 1 for the visible
  // part, and 0xD2 is 210 = 1688 / 8 - 1 for the whole line.
  EXPECT_EQ(RegisterAtByte(0x200), 0x009F00D2u);
  // Lines are counted singly, less one: 0x3FF is 1023 for 1024 visible lines, and 0x429 is 1065
  // for 1066 lines in all.
  EXPECT_EQ(RegisterAtByte(0x208), 0x03FF0429u);
}

// The board's CRT says in its EDID that it takes 48-160 Hz, 30-130 kHz and 360 MHz.
TEST_F(Desktop, EveryListedModeCanBeSetWithinTheMonitorsLimits) {
  Boot();
  Set(kFirstMode);
  const Reply table = Request(IOCTL_ZRV_GET_MODE_TABLE, Pack(640u), 640 * 20);
  // More than 100 records of 20 bytes must come back, otherwise the loop below could pass on a
  // nearly empty table.
  ASSERT_GT(table.bytes.size(), 100u * 20);
  size_t asListed = 0;
  for (size_t offset = 0; offset < table.bytes.size(); offset += 20) {
    const auto mode = table.As<VoxModeRecord>(offset);
    SCOPED_TRACE(testing::Message() << mode.width << 'x' << mode.height << 'x' << mode.bitsPerPixel << '@'
                                    << mode.refresh);
    ASSERT_EQ(Set(mode), NO_ERROR);
    const sim::DisplayMode shown = adapter().Mode();
    EXPECT_EQ(shown.bitsPerPixel, mode.bitsPerPixel);
    // A listed mode may be shown smaller than asked, so the width is only bounded here; the
    // stricter checks after the `continue` demand the exact size.
    EXPECT_LE(shown.width, mode.width);
    EXPECT_LE(shown.refresh, 160 * 1.01);
    // Pixels per second divided by pixels per line gives lines per second: 108 MHz over 1688
    // pixels is about 64 kHz.
    const double lineRate = shown.pixelClock / shown.horizontalTotal;
    EXPECT_GE(lineRate, 30'000 * 0.99);
    EXPECT_LE(lineRate, 130'000 * 1.01);
    EXPECT_LE(shown.pixelClock, 360e6 * 1.02);
    // A CRT is never run below 60 Hz; the usual modes lie well within its limits.
    if (mode.refresh < 60 || mode.height < 480 || mode.width > 1920 || mode.refresh > 85) continue;
    EXPECT_EQ(shown.width, mode.width);
    EXPECT_NEAR(shown.refresh, mode.refresh, mode.refresh * 0.03);
    ++asListed;
  }
  // Guards against a filter that skips nearly everything, which would leave the exact checks
  // untested.
  EXPECT_GT(asListed, 50u);
}

TEST_F(Desktop, ALargeDesktopSpansTwoMonitors) {
  config.adapter.monitors = {{sim::Output::kCrt}, {sim::Output::kCrt2}};
  SetValue("VOXLargeDesktopModesBCD", {.data = {0x20, 0x48, 0x07, 0x68, 0, 0, 0, 0x60}});
  Boot();
  Set(kFirstMode);
  // One mode covers both monitors, and each controller shows half of its 2048 pixels.
  ASSERT_EQ(Set({0, 2048, 768, 32, 60}), NO_ERROR);
  EXPECT_EQ(adapter().Mode(0).width, 1024u);
  EXPECT_EQ(adapter().Mode(1).width, 1024u);
  // The rectangle is left, top, right, bottom with the right edge excluded, so the second monitor
  // begins at 1024, where the first one ends.
  EXPECT_THAT(State(1).destination, ElementsAre(1024, 0, 2048, 768));
}

TEST_F(Desktop, AFlatPanelGetsItsOwnTiming) {
  config.adapter.monitors = {{sim::Output::kPanel}};
  Boot();
  // The default is asked of the driver instead of being taken from kFirstMode, so the test does
  // not depend on what a panel makes it.
  ASSERT_EQ(Set(DefaultMode()), NO_ERROR);
  ASSERT_EQ(Set({0, 1280, 1024, 32, 60}), NO_ERROR);
  EXPECT_EQ(adapter().Mode().width, 1280u);
  EXPECT_NEAR(adapter().Mode().refresh, 60, 1);

  // The panel lists 800x600 and scales it itself; 640x400 it does not list.
  ASSERT_EQ(Set({0, 800, 600, 32, 60}), NO_ERROR);
  // 40 MHz is the clock of the standard 800x600 timing at 60 Hz, so the panel receives that timing
  // and not its full-size one.
  EXPECT_NEAR(adapter().Mode().pixelClock, 40e6, 1e6);
  ASSERT_EQ(Set({0, 640, 400, 32, 60}), NO_ERROR);
  // 108 MHz belongs to 1280x1024 at 60 Hz (1688 x 1066 x 60), so the unlisted size travels inside
  // the panel's full-size timing.
  EXPECT_NEAR(adapter().Mode().pixelClock, 108e6, 1e6);
}

// A panel of 2560x1440 whose only detailed timing needs 241.5 MHz, more than one link of the board carries.
std::vector<uint8_t> WidePanelEdid() {
  // Starts from the ordinary panel's EDID and replaces only what must differ. Offset 54 is the
  // first detailed timing of the base block, and the descriptor at 72 holds the range limits,
  // whose byte 9 counts in steps of 10 MHz.
  std::vector<uint8_t> edid = sim::PanelEdid();
  constexpr std::array<uint8_t, 18> kPreferred = {0x56, 0x5E, 0x00, 0xA0, 0xA0, 0xA0, 0x29, 0x50, 0x30,
                                                  0x20, 0x35, 0x00, 0x55, 0x50, 0x21, 0x00, 0x00, 0x1A};
  std::ranges::copy(kPreferred, edid.begin() + 54);
  edid[72 + 9] = 25;  // The range limits allow 250 MHz.
  // Has to follow the edits: the checksum covers all 128 bytes of the base block, and a stale one
  // would make the block invalid.
  sim::SetEdidChecksum(std::span(edid).first(128));
  return edid;
}

TEST_F(Desktop, APanelBeyondTheLinkStillGetsTheModesThatTheLinkCarries) {
  config.adapter.monitors = {{sim::Output::kPanel, WidePanelEdid()}};
  Boot();
  ASSERT_EQ(Set(DefaultMode()), NO_ERROR);
  const Reply table = Request(IOCTL_ZRV_GET_MODE_TABLE, Pack(640u), 640 * 20);
  // A set, because the table can list one size several times, for instance at different depths.
  std::set<std::pair<uint32_t, uint32_t>> sizes;
  for (size_t offset = 0; offset < table.bytes.size(); offset += 20) {
    const auto mode = table.As<VoxModeRecord>(offset);
    if (mode.refresh == 60) sizes.emplace(mode.width, mode.height);
  }
  EXPECT_FALSE(sizes.contains({2560, 1440}));
  // The largest of these comes close to the limit: the standard 1600x1200 timing at 60 Hz needs
  // 162 MHz of the 165 allowed below.
  for (const auto& [width, height] : {std::pair{640u, 480u}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}}) {
    SCOPED_TRACE(testing::Message() << width << 'x' << height);
    EXPECT_TRUE(sizes.contains({width, height}));
    ASSERT_EQ(Set({0, width, height, 32, 60}), NO_ERROR);
    EXPECT_EQ(adapter().Mode().width, width);
    EXPECT_LE(adapter().Mode().pixelClock, 165e6);
  }
  // Every other mode that is listed is carried too.
  for (size_t offset = 0; offset < table.bytes.size(); offset += 20) {
    const auto mode = table.As<VoxModeRecord>(offset);
    SCOPED_TRACE(testing::Message() << mode.width << 'x' << mode.height << '@' << mode.refresh);
    ASSERT_EQ(Set(mode), NO_ERROR);
    // Only the clock is checked here, as a listed mode may be shown in a timing of another size.
    EXPECT_LE(adapter().Mode().pixelClock, 165e6);
  }
}

TEST_F(Desktop, TheCommonMonitorModesRunAtTheirRefreshRate) {
  struct Case {
    uint32_t width, height, rate;
    double published;  // Some standard timings run a little off their nominal rate.
  };
  constexpr Case kCases[] = {{640, 480, 60, 59.94},    {640, 480, 72, 72.809},  {640, 480, 75, 75},
                             {640, 480, 85, 85.008},   {800, 600, 60, 60.317},  {800, 600, 72, 72.188},
                             {800, 600, 75, 75},       {800, 600, 85, 85.061},  {1024, 768, 60, 60.004},
                             {1024, 768, 70, 70.069},  {1024, 768, 75, 75.029}, {1024, 768, 85, 84.997},
                             {1152, 864, 75, 75},      {1280, 1024, 60, 60.02}, {1280, 1024, 75, 75.025},
                             {1280, 1024, 85, 85.024}, {1600, 1200, 60, 60},    {1600, 1200, 65, 65},
                             {1600, 1200, 70, 70},     {1600, 1200, 75, 75},    {1600, 1200, 85, 85}};
  Boot();
  Set(kFirstMode);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << 'x' << c.height << '@' << c.rate);
    ASSERT_EQ(Set({0, c.width, c.height, 32, c.rate}), NO_ERROR);
    const sim::DisplayMode shown = adapter().Mode();
    EXPECT_EQ((std::array{shown.width, shown.height}), (std::array{c.width, c.height}));
    // Measured against the published rate because the nominal one can be too far off: 72.809 Hz is
    // 1.1 percent above 72 and would miss a margin of 1 percent.
    EXPECT_NEAR(shown.refresh, c.published, c.published * 0.01);
  }
}

TEST_F(Desktop, GameGammaBrightensTheRampAndGivesWayToTheNormalOne) {
  Boot();
  Set(kFirstMode);
  ASSERT_EQ(Set({0, 1280, 1024, 32, 60}), NO_ERROR);
  // Reads the palette afresh at each call, so the same expression serves before, during and after
  // the change. Entry 100 of 255 on a scale up to 1023 is 401.
  const auto entry = [&] { return adapter().controllers().PaletteOf(0)[100]; };
  // The normal ramp is the identity.
  EXPECT_EQ(entry(), (sim::PaletteEntry{401, 401, 401}));

  // Red is raised by 130 percent and the others by 120 unless the registry says otherwise.
  ASSERT_EQ(Request(IOCTL_ZRV_SET_GAME_GAMMA, Pack(1u)).status, NO_ERROR);
  EXPECT_EQ(entry(), (sim::PaletteEntry{519, 479, 479}));
  EXPECT_EQ(Request(IOCTL_ZRV_GET_GAME_GAMMA, {}, 4).As<uint32_t>(), 1u);

  ASSERT_EQ(Request(IOCTL_ZRV_SET_GAME_GAMMA, Pack(0u)).status, NO_ERROR);
  // The exact old value must return, which shows that the raised ramp did not replace the normal
  // one for good.
  EXPECT_EQ(entry(), (sim::PaletteEntry{401, 401, 401}));
}

TEST_F(Desktop, EveryBoardLightsItsMonitor) {
  using enum sim::Generation;
  using enum sim::Topology;
  for (auto [generation, topology] : {std::pair{kG1, kSingle}, {kG2, kSingle}, {kG4, kSingle}, {kG3, kTwoChip}}) {
    SCOPED_TRACE(static_cast<int>(generation));
    config.adapter.generation = generation;
    config.adapter.topology = topology;
    // The board changes in each round, so it is powered on anew after the configuration is written
    // and before the driver boots.
    PowerOn();
    Boot();
    EXPECT_EQ(DefaultMode(), kFirstMode);
    ASSERT_EQ(Set(kFirstMode), NO_ERROR);
    ASSERT_EQ(Set({0, 1024, 768, 32, 85}), NO_ERROR);
    EXPECT_EQ(adapter().Mode().height, 768u);
    EXPECT_NEAR(adapter().Mode().refresh, 85, 1);
    // The chip is read by 32-bit word, whereas RegisterAtByte takes a byte offset, hence the
    // division by 4.
    constexpr uint32_t kVerticalTotalAndDisplay = 0x208 / 4;
    // Looks at the last chip, so that on a board with two the second must carry the mode as well.
    // The upper half holds the visible lines less one: 768 - 1 = 767.
    EXPECT_EQ(chip(adapter().ChipCount() - 1).Read(kVerticalTotalAndDisplay) >> 16, 767u);
  }
}

}  // namespace
}  // namespace zrv::test
