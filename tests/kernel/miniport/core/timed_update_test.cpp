/*
 * Arms the update timer of each view and moves the simulated clock to see that the two run out
 * independently.
 */
#include <chrono>

#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using namespace std::chrono_literals;

class TimedUpdates : public RequestTest {
 protected:
  uint32_t Start(int view, uint32_t delayMilliseconds) {
    const TimedUpdateRequest request{delayMilliseconds, TimedUpdateFlag::kMoveDown, 0x100, {}, chip().Read(133)};
    return Request(IOCTL_ZRV_START_TIMER, Pack(request), sizeof(uint32_t), view).status;
  }

  uint32_t Status(int view) {
    // The frame bits are masked out, so the result compares directly with kArmed or kDone.
    return Request(IOCTL_ZRV_GET_TIMER_STATUS, {}, sizeof(uint32_t), view).As<uint32_t>() & ~timer_status::kFrameMask;
  }
};

// Arming one view's timer must not take over the other's while that one is still waiting.
TEST_F(TimedUpdates, EachViewKeepsATimerOfItsOwn) {
  BootToDefaultMode();
  ASSERT_EQ(machine().videoPort().Views().size(), 2u);
  ASSERT_EQ(Start(0, 10), NO_ERROR);
  ASSERT_EQ(Start(1, 5), NO_ERROR);
  EXPECT_EQ(Status(0), timer_status::kArmed);
  EXPECT_EQ(Status(1), timer_status::kArmed);

  // View 0 is due at 10 ms and view 1 at 5 ms, so at 7 ms just one is done and at 12 ms both are.
  machine().PassTime(7ms);
  EXPECT_EQ(Status(0), timer_status::kArmed);
  EXPECT_EQ(Status(1), timer_status::kDone);
  machine().PassTime(5ms);
  EXPECT_EQ(Status(0), timer_status::kDone);

  // Arming view 1 again must leave the finished state of view 0 alone.
  ASSERT_EQ(Start(1, 5), NO_ERROR);
  EXPECT_EQ(Status(0), timer_status::kDone);
  machine().PassTime(6ms);
  EXPECT_EQ(Status(1), timer_status::kDone);
}

}  // namespace
}  // namespace zrv::test
