/*
 * Searches the simulated machine's registry for the key of a display device, by index, role and
 * service name, and checks both what a match fills in and what a failed search leaves.
 */
#include "common/display_device_key.h"

#include <gmock/gmock.h>

#include "platform/kernel/video_port.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using DisplayDeviceKey = WglTest;
using ::testing::StrCaseEq;

TEST_F(DisplayDeviceKey, IsFoundOnlyForADisplayOfOurServiceInTheRoleAskedFor) {
  Boot();
  KeyPath key;
  for (const int index : {kAnyDisplay, 0}) {
    int deviceNumber = -1;
    EXPECT_TRUE(FindDisplayDeviceKey(index, key, {.deviceNumber = &deviceNumber}));
    EXPECT_THAT(key.c_str(), StrCaseEq(sim::View::KeyPathOf(0)));
    EXPECT_EQ(deviceNumber, 0);
  }

  EXPECT_FALSE(FindDisplayDeviceKey(7, key));
  // The earlier matches had filled the path; a failed search empties it.
  EXPECT_TRUE(key.empty());
  EXPECT_FALSE(FindDisplayDeviceKey(0, key, {.role = DisplayDeviceSearch::Role::kSecondary}));
  EXPECT_FALSE(FindDisplayDeviceKey(kAnyDisplay, key, {.serviceName = "OTHER"}));
}

}  // namespace
}  // namespace zrv::test
