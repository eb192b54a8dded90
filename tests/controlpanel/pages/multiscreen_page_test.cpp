#include <gmock/gmock.h>

#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "platform/adapter/adapter.h"
#include "platform/win32/controls/property_sheets.h"
#include "tests/controlpanel/pages/page_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Contains;
using ::testing::Not;

constexpr char kHooks[] = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
constexpr int kClone = 1064;

class MultiScreenPage : public PageTest {
 protected:
  static bool Attached(int number) {
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    return EnumDisplayDevicesA(nullptr, static_cast<DWORD>(number), &device, 0) &&
           (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0;
  }
  // As the view of the device sees the controller.
  static VoxControllerConfig Controller(uint32_t index, const char* device = R"(\\.\DISPLAY1)") {
    VoxControllerConfig record{};
    record.size = sizeof record;
    EXPECT_EQ(SendPacket(device, VOX_ESC_GET_CONTROLLER_CONFIG, index, &record, sizeof record, &record, sizeof record),
              0);
    return record;
  }
};

TEST_F(MultiScreenPage, IsOfferedOnlyWhenTwoHeadsDriveBothKindsOfDisplay) {
  Boot(false);
  Open("zrvpinf");
  EXPECT_THAT(Owners(), Contains("zrvpadj"));
  EXPECT_THAT(Owners(), Not(Contains("zrvpmscr")));
  TearDown();
  Boot(true);
  // The page does not depend on the device the panel was opened for.
  Open("zrvpinf", R"(\\.\DISPLAY2)");
  EXPECT_THAT(Owners(), Contains("zrvpmscr"));
}

// The second head starts as an extended desktop. Clone on detaches it, keeps what turning clone off needs, and
// closes the sheet, whose display configuration no longer holds.
TEST_F(MultiScreenPage, CloneOnDetachesTheExtendedDesktop) {
  Boot(true);
  ASSERT_TRUE(Attached(1));
  ASSERT_NE(Open("zrvpmscr"), nullptr);
  EXPECT_FALSE(Checked(kClone));
  Click(kClone);
  EXPECT_TRUE(ApplyEnabled());
  Apply();
  EXPECT_TRUE(sim::IsSheetClosed(GetParent(page)));
  EXPECT_FALSE(Attached(1));
  EXPECT_EQ(Value("RestoreLargeDesktop", kHooks), sim::RegistryValue::Dword(1));
  EXPECT_EQ(Value("SwitchPrimary", kHooks), sim::RegistryValue::Dword(0));
  EXPECT_NE(Controller(0).displays, 0u);
}

// Clone on gives the second head to the primary desktop, at its size; clone off gives it back as the second desktop.
TEST_F(MultiScreenPage, CloneTakesEffectAndIsUndone) {
  Boot(true);
  constexpr char kSecond[] = R"(\\.\DISPLAY2)";
  const VoxControllerConfig before = Controller(1, kSecond);
  ASSERT_NE(before.displays, 0u);
  ASSERT_NE(Open("zrvpmscr"), nullptr);
  Click(kClone);
  Apply();
  ASSERT_FALSE(Attached(1));
  const VoxControllerConfig first = Controller(0), second = Controller(1);
  EXPECT_EQ(second.displays, before.displays);
  EXPECT_EQ(first.displays & second.displays, 0u);
  EXPECT_EQ(second.width, first.width);
  EXPECT_EQ(second.height, first.height);

  ASSERT_NE(Open("zrvpmscr"), nullptr);
  EXPECT_TRUE(Checked(kClone));
  Click(kClone);
  Apply();
  EXPECT_TRUE(sim::IsSheetClosed(GetParent(page)));
  ASSERT_TRUE(Attached(1));
  EXPECT_EQ(Controller(0).displays, first.displays);
  EXPECT_EQ(Controller(1, kSecond).displays, before.displays);
}

// The flat panel is plugged in but has no desktop of its own: clone lights the second controller with the primary
// desktop, and the page opened again shows clone on.
TEST_F(MultiScreenPage, CloneWithoutASecondDesktopLightsTheSecondController) {
  for (const auto generation : {sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    SCOPED_TRACE(static_cast<int>(generation));
    Boot(true, true, [&](sim::MachineConfig& config) {
      config.adapter.generation = generation;
      config.secondMode.reset();
    });
    ASSERT_FALSE(Attached(1));
    ASSERT_NE(Open("zrvpmscr"), nullptr);
    ASSERT_FALSE(Checked(kClone));
    Click(kClone);
    Apply();
    const VoxControllerConfig first = Controller(0), second = Controller(1);
    EXPECT_NE(first.displays, 0u);
    EXPECT_NE(second.displays, 0u);
    EXPECT_EQ(first.displays & second.displays, 0u);
    EXPECT_EQ(second.width, first.width);
    // The card sends the second display the primary desktop from its own controller.
    const sim::DisplayMode lit = machine().adapter().Mode(1);
    EXPECT_TRUE(lit.enabled);
    EXPECT_EQ(lit.width, first.width);
    ASSERT_NE(Open("zrvpmscr"), nullptr);
    EXPECT_TRUE(Checked(kClone));
    TearDown();
  }
}

// With the second head primary, clone first saves both heads' modes and gives the primary role to the first head,
// whose desktop then shows on both displays; clone off makes the second head primary again beside the first.
TEST_F(MultiScreenPage, CloneMovesThePrimaryRoleToTheFirstHeadAndBack) {
  Boot(true);
  constexpr char kFirst[] = R"(\\.\DISPLAY1)", kSecond[] = R"(\\.\DISPLAY2)";
  const auto primary = [](int number) {
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    return EnumDisplayDevicesA(nullptr, static_cast<DWORD>(number), &device, 0) &&
           (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
  };
  const auto place = [](LONG x) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_POSITION;
    mode.dmPosition = {x, 0};
    return mode;
  };
  DEVMODEA second = place(0), first = place(1024);
  ASSERT_EQ(
      ChangeDisplaySettingsExA(kSecond, &second, nullptr, CDS_SET_PRIMARY | CDS_UPDATEREGISTRY | CDS_NORESET, nullptr),
      DISP_CHANGE_SUCCESSFUL);
  ASSERT_EQ(ChangeDisplaySettingsExA(kFirst, &first, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET, nullptr),
            DISP_CHANGE_SUCCESSFUL);
  ASSERT_EQ(ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  ASSERT_TRUE(primary(1));

  ASSERT_NE(Open("zrvpmscr"), nullptr);
  EXPECT_FALSE(Checked(kClone));
  Click(kClone);
  Apply();
  EXPECT_TRUE(primary(0));
  EXPECT_FALSE(Attached(1));
  EXPECT_EQ(Value("SwitchPrimary", kHooks), sim::RegistryValue::Dword(1));
  // Digit 1 is the head that was primary.
  EXPECT_EQ(Value("X1", kHooks), sim::RegistryValue::Dword(0));
  EXPECT_EQ(Value("X2", kHooks), sim::RegistryValue::Dword(1024));

  ASSERT_NE(Open("zrvpmscr"), nullptr);
  EXPECT_TRUE(Checked(kClone));
  Click(kClone);
  Apply();
  EXPECT_TRUE(primary(1));
  EXPECT_TRUE(Attached(0));
  EXPECT_TRUE(Attached(1));
}

TEST_F(MultiScreenPage, ApplyWithoutAChangeSendsNothingAndLeavesTheSheetOpen) {
  Boot(true);
  ASSERT_NE(Open("zrvpmscr"), nullptr);
  Click(kClone);
  Click(kClone);
  Apply();
  EXPECT_FALSE(sim::IsSheetClosed(GetParent(page)));
  EXPECT_TRUE(Attached(1));
  EXPECT_EQ(Value("SwitchPrimary", kHooks), std::nullopt);
}

}  // namespace
}  // namespace zrv::test
