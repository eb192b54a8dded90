#include "common/display_device_key.h"
#include "tests/setup/hook/spanned_desktop.h"

namespace zrv::test {
namespace {

using DisplayLookup = SpannedDesktopTest;

constexpr char kClassKey[] = R"(SYSTEM\CurrentControlSet\Control\Video\{0F1E2D3C}\0001)";
constexpr char kClassSibling[] = R"(SYSTEM\CurrentControlSet\Control\Video\{0F1E2D3C}\0000)";
constexpr char kServiceReference[] = R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\Device0)";

TEST_F(DisplayLookup, FindsTheTenthDisplayByItsOwnNameAndNotTheFirstsDevice) {
  deviceKeys.assign(10, R"(SYSTEM\CurrentControlSet\Services\other\Device0)");
  deviceKeys[9] = kOurDeviceKey;
  Start({1024, 768, 32, 60});
  KeyPath key;
  EXPECT_FALSE(FindDisplayDeviceKey(0, key));
  EXPECT_TRUE(FindDisplayDeviceKey(9, key));
  EXPECT_STREQ(key.c_str(), R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\DEVICE0)");
}

TEST_F(DisplayLookup, TakesAClassKeyWhoseFirstInstanceNamesOurDriver) {
  deviceKeys = {kClassKey};
  struct Case {
    const char* ours;
    const char* theirs;
    bool found;
  };
  for (const auto& [ours, theirs, found] :
       {Case{"zrvqvlze.dll", "ZRVQVLZE.DLL", true}, Case{"zrvqvlze.dll", "other.dll", false}, Case{"", "", false},
        Case{nullptr, "", false}}) {
    machine.registry().Remove(kServiceReference, "drv");
    if (ours != nullptr) machine.registry().Set(kServiceReference, "drv", sim::RegistryValue::Text(ours));
    machine.registry().Set(kClassSibling, "drv", sim::RegistryValue::Text(theirs));
    machine.registry().CreateKey(kClassKey);
    if (machine.win32().engine().DisplayCount() == 0) Start({1024, 768, 32, 60});
    KeyPath key;
    EXPECT_EQ(FindDisplayDeviceKey(kAnyDisplay, key), found) << (ours ? ours : "none") << " " << theirs;
    EXPECT_STREQ(key.c_str(), found ? R"(SYSTEM\CurrentControlSet\CONTROL\VIDEO\{0F1E2D3C}\0001)" : "");
  }
}

TEST_F(DisplayLookup, TriesAsManyDisplaysAsTheDeviceMapListsWithoutAGap) {
  deviceKeys = {R"(SYSTEM\CurrentControlSet\Services\other\Device0)", kOurDeviceKey, kOurDeviceKey};
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video2)", sim::RegistryValue::Text("video"));
  Start({1024, 768, 32, 60});
  KeyPath key;
  EXPECT_FALSE(FindDisplayDeviceKey(kAnyDisplay, key)) << "Video1 is missing, so only the first display is tried";
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video1)", sim::RegistryValue::Text("video"));
  EXPECT_TRUE(FindDisplayDeviceKey(kAnyDisplay, key));
  EXPECT_STREQ(key.c_str(), R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\DEVICE0)");
}

TEST_F(DisplayLookup, TakesOnlyADeviceOfTheRoleAndServiceAskedFor) {
  // Our display is the second; the first, the primary one, is another driver's.
  deviceKeys = {R"(SYSTEM\CurrentControlSet\Services\other\Device0)", kOurDeviceKey};
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video1)", sim::RegistryValue::Text("video"));
  Start({1024, 768, 32, 60});
  using enum DisplayDeviceSearch::Role;
  struct Case {
    DisplayDeviceSearch::Role role;
    std::string_view service;
    int lastDeviceNumber;
    int number;  // The device's place in the enumeration; -1: not found.
  };
  for (const auto& [role, service, lastDeviceNumber, number] :
       {Case{kAny, kMiniportServiceName, INT_MAX, 1}, Case{kPrimary, kMiniportServiceName, INT_MAX, -1},
        Case{kSecondary, kMiniportServiceName, INT_MAX, 1}, Case{kPrimary, "OTHER", INT_MAX, 0},
        Case{kSecondary, "OTHER", INT_MAX, -1}, Case{kAny, kMiniportServiceName, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(role) << " " << service << " " << lastDeviceNumber);
    int deviceNumber = -1;
    const DisplayDeviceSearch search{service, role, lastDeviceNumber, &deviceNumber};
    KeyPath key;
    EXPECT_EQ(FindDisplayDeviceKey(kAnyDisplay, key, search), number >= 0);
    EXPECT_EQ(key.empty(), number < 0);
    if (number >= 0) {
      EXPECT_EQ(deviceNumber, number);
    }
  }
}

}  // namespace
}  // namespace zrv::test
