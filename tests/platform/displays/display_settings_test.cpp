/*
 * Checks how ChangeDisplaySettingsExA and the enumeration calls treat two displays: changes staged
 * in the registry, tested, refused or made at once, and the primary role moving between them. The
 * tests build a DEVMODEA with Mode, pass it in, then read the outcome back with Read and Flags.
 * Order matters in the staged cases: calls with CDS_UPDATEREGISTRY and CDS_NORESET only record the
 * arrangement, and a final call with null device and mode puts it on the screen. The last test
 * instead reads the registry and files after the package data is installed.
 */
#include "platform/win32/shell/package_data.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using DisplaySettings = PlainDisplayTest;

constexpr const char* kFirst = R"(\\.\DISPLAY1)";
constexpr const char* kSecond = R"(\\.\DISPLAY2)";

// Only the members named in dmFields count for the call, so a caller that wants to change the size
// alone leaves out DM_POSITION and its position is ignored. Of the mode, only width and height are
// copied.
DEVMODEA Mode(const sim::DesktopMode& mode, POINT position, DWORD fields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_POSITION) {
  DEVMODEA record{};
  record.dmSize = sizeof record;
  record.dmFields = fields;
  record.dmPelsWidth = mode.width;
  record.dmPelsHeight = mode.height;
  record.dmPosition = {position.x, position.y};
  return record;
}

// The size must be set before the call, because the API uses it to tell the structure's version. A
// failed read marks the test as failed but does not stop it.
DEVMODEA Read(const char* device, DWORD which) {
  DEVMODEA record{};
  record.dmSize = sizeof record;
  EXPECT_TRUE(EnumDisplaySettingsA(device, which, &record)) << device;
  return record;
}

// Index 0 belongs to kFirst and 1 to kSecond. The whole flag word is returned, so a comparison
// with EXPECT_EQ also fails on an unexpected extra bit.
DWORD Flags(DWORD index) {
  DISPLAY_DEVICEA device{};
  device.cb = sizeof device;
  EXPECT_TRUE(EnumDisplayDevicesA(nullptr, index, &device, 0));
  return device.StateFlags;
}

TEST_F(DisplaySettings, StagedChangesWaitForTheApplyAndMayMoveThePrimaryRole) {
  DEVMODEA second = Mode(kLargerMode, {0, 0});
  // The primary display sits at the origin, so once the second takes that place the first must
  // start where it ends, at x = kLargerMode.width.
  DEVMODEA first = Mode(kMode, {static_cast<LONG>(kLargerMode.width), 0});
  EXPECT_EQ(
      ChangeDisplaySettingsExA(kSecond, &second, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET | CDS_SET_PRIMARY, nullptr),
      DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, &first, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET, nullptr),
            DISP_CHANGE_SUCCESSFUL);
  // Nothing has changed on the screen yet, but the registry holds the new arrangement.
  EXPECT_EQ(Flags(1) & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP, 0u);
  EXPECT_EQ(Read(kSecond, ENUM_REGISTRY_SETTINGS).dmPelsWidth, kLargerMode.width);
  EXPECT_EQ(Read(kFirst, ENUM_CURRENT_SETTINGS).dmPosition.x, 0);

  // With neither device nor mode, the call applies what was staged for both displays together.
  EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
  EXPECT_EQ(Flags(0), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
  EXPECT_EQ(Read(kFirst, ENUM_CURRENT_SETTINGS).dmPosition.x, static_cast<LONG>(kLargerMode.width));
  // SM_CXSCREEN measures the primary display, so it follows the role to the second one.
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(kLargerMode.width));
}

// Without a mode record a display is tested, staged or set with what the registry holds for it, and the primary role
// goes with it all the same.
TEST_F(DisplaySettings, WithoutAModeRecordTheRegistryModeMayCarryThePrimaryRole) {
  DEVMODEA on = Mode(kMode, {static_cast<LONG>(kMode.width), 0});
  ASSERT_EQ(ChangeDisplaySettingsExA(kSecond, &on, nullptr, CDS_UPDATEREGISTRY, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(ChangeDisplaySettingsExA(kSecond, nullptr, nullptr, CDS_TEST | CDS_SET_PRIMARY, nullptr),
            DISP_CHANGE_SUCCESSFUL);
  // CDS_NORESET is refused without CDS_UPDATEREGISTRY, since nothing would be stored to apply
  // later.
  EXPECT_EQ(ChangeDisplaySettingsExA(kSecond, nullptr, nullptr, CDS_NORESET, nullptr), DISP_CHANGE_BADFLAGS);
  EXPECT_EQ(
      ChangeDisplaySettingsExA(kSecond, nullptr, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET | CDS_SET_PRIMARY, nullptr),
      DISP_CHANGE_SUCCESSFUL);
  // Neither the test nor the staged call has moved the role yet.
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
  EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
  // Without CDS_NORESET the role moves back at once, with no separate apply.
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, nullptr, nullptr, CDS_SET_PRIMARY, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(0), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE);
  // Positions are relative to the primary, so with the first display back at the origin the second
  // is again one kMode.width to its right.
  EXPECT_EQ(Read(kSecond, ENUM_CURRENT_SETTINGS).dmPosition.x, static_cast<LONG>(kMode.width));
}

TEST_F(DisplaySettings, ASizeOfNothingDetachesTheDisplayWhenTheChangeIsApplied) {
  DEVMODEA on = Mode(kMode, {static_cast<LONG>(kMode.width), 0});
  ASSERT_EQ(ChangeDisplaySettingsExA(kSecond, &on, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
  // Zero width and height together with a position ask for a detach. The 32 and 60 never reach the
  // record, as Mode does not copy them.
  DEVMODEA off = Mode({0, 0, 32, 60}, {0, 0}, DM_PELSWIDTH | DM_PELSHEIGHT | DM_POSITION);
  EXPECT_EQ(ChangeDisplaySettingsExA(kSecond, &off, nullptr, CDS_UPDATEREGISTRY | CDS_NORESET, nullptr),
            DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
  // The staged detach does not overwrite the stored size with zero, which is what lets the display
  // be brought back below.
  EXPECT_EQ(Read(kSecond, ENUM_REGISTRY_SETTINGS).dmPelsWidth, kMode.width);
  EXPECT_EQ(ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), 0u);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
  // The mode it kept comes back with its registry settings.
  DEVMODEA kept = Read(kSecond, ENUM_REGISTRY_SETTINGS);
  // Limits the request to size and position, whatever other fields the read marked as valid.
  kept.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_POSITION;
  kept.dmPosition = {static_cast<LONG>(kMode.width), 0};
  EXPECT_EQ(ChangeDisplaySettingsExA(kSecond, &kept, nullptr, CDS_UPDATEREGISTRY, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Flags(1), DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
}

TEST_F(DisplaySettings, FlagsThatCannotGoTogetherAreRefusedAndATestChangesNothing) {
  DEVMODEA larger = Mode(kLargerMode, {0, 0}, DM_PELSWIDTH | DM_PELSHEIGHT);
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, &larger, nullptr, CDS_NORESET, nullptr), DISP_CHANGE_BADFLAGS);
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, &larger, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
  // A size of 70 by 50 is no mode of the display, so even a mere test answers DISP_CHANGE_BADMODE.
  DEVMODEA odd = Mode({70, 50, 32, 60}, {0, 0}, DM_PELSWIDTH | DM_PELSHEIGHT);
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, &odd, nullptr, CDS_TEST, nullptr), DISP_CHANGE_BADMODE);
  EXPECT_EQ(Read(kFirst, ENUM_CURRENT_SETTINGS).dmPelsWidth, kMode.width);

  // Written to the registry without CDS_NORESET, the change is made at once too.
  EXPECT_EQ(ChangeDisplaySettingsExA(kFirst, &larger, nullptr, CDS_UPDATEREGISTRY, nullptr), DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(Read(kFirst, ENUM_CURRENT_SETTINGS).dmPelsWidth, kLargerMode.width);
  EXPECT_EQ(Read(kFirst, ENUM_REGISTRY_SETTINGS).dmPelsWidth, kLargerMode.width);

  DEVMODEA raw{};
  raw.dmSize = sizeof raw;
  EXPECT_TRUE(EnumDisplaySettingsExA(kFirst, 0, &raw, EDS_RAWMODE));
  // A device name that matches no display gives DISP_CHANGE_BADPARAM, although the mode itself was
  // accepted for kFirst.
  EXPECT_EQ(ChangeDisplaySettingsExA(R"(\\.\DISPLAY9)", &larger, nullptr, 0, nullptr), DISP_CHANGE_BADPARAM);
}

TEST_F(DisplaySettings, TheInstallationDataNamesEachHeadsDriverAndTheMonitorFile) {
  sim::InstallPackageData(machine);
  for (size_t display = 0; display < 2; ++display) {
    // Each display has a registry key of its own, so the driver values are looked up once per
    // device.
    const std::string& key = machine.win32().engine().Device(display).registryKey;
    EXPECT_EQ(machine.registry().Get(key, "drv")->AsText(), "zrvdisp");
    EXPECT_TRUE(machine.registry().Get(key, "RebootFlagsEx"));
  }
  const auto file = machine.registry().Get(R"(SOFTWARE\DENTROVA\QVLZEMonitorSelect)", "MonitorFile");
  ASSERT_TRUE(file);
  // The registry value is the path of the monitor file, so this also proves that the file it names
  // exists.
  const std::optional<std::string> inf = machine.win32().files().Contents(file->AsText());
  ASSERT_TRUE(inf);
  EXPECT_NE(inf->find("Class=Monitor"), std::string::npos);
}

}  // namespace
}  // namespace zrv::test
