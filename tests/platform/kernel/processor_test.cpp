/*
 * Checks the order and level at which interrupts, deferred calls and timers run, and that a spin
 * lock excludes other threads. Note appends an event with the current level to events, so a string
 * such as dpc@2 shows both its place in the order and its level.
 */
#include <string>
#include <thread>

#include "tests/platform/kernel/kernel_fixture.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class KernelProcessor : public KernelTest {
 protected:
  KernelProcessor() {
    KeInitializeDpc(
        &dpc, [](PKDPC, PVOID test, PVOID, PVOID) { static_cast<KernelProcessor*>(test)->Note("dpc"); }, this);
    KeInitializeSpinLock(&lock);
  }

  void Note(const std::string& what) { events.push_back(what + "@" + std::to_string(KeGetCurrentIrql())); }

  KDPC dpc;
  KSPIN_LOCK lock;
  std::vector<std::string> events;
};

TEST_F(KernelProcessor, AnInterruptPassesASpinLockButItsDeferredCallWaits) {
  Chip& chip = machine.adapter().chip();
  machine.kernel().processor.ConnectInterrupt([&] {
    Note("interrupt");
    chip.Write(17, 0x10);
    EXPECT_TRUE(KeInsertQueueDpc(&dpc, nullptr, nullptr));
    // The first insert is still waiting, because the interrupted code holds the lock at level 2,
    // so a second is refused.
    EXPECT_FALSE(KeInsertQueueDpc(&dpc, nullptr, nullptr));
  });
  chip.Write(16, 0x10);

  KIRQL level;
  KeAcquireSpinLock(&lock, &level);
  {
    const RaisedLevel masked(machine.kernel().processor, kDeviceLevel);
    chip.RaiseInterrupt(0x10);
    VideoPortStallExecution(1);
    Note("masked");
  }
  VideoPortStallExecution(1);
  Note("locked");
  // Dropping back to level 0 lets the waiting deferred call run before the next line.
  KeReleaseSpinLock(&lock, level);
  Note("done");
  EXPECT_THAT(events, ElementsAre("masked@9", "interrupt@9", "locked@2", "dpc@2", "done@0"));
}

TEST_F(KernelProcessor, ATimerFiresOnceWhenItsTimeHasCome) {
  KTIMER timer;
  KeInitializeTimer(&timer);
  // A negative time is relative, in units of 100 ns: 50,000 units are 5 ms, so 4999 us fall just
  // short.
  EXPECT_FALSE(KeSetTimer(&timer, {.QuadPart = -50'000}, &dpc));
  machine.PassTime(4999us);
  EXPECT_THAT(events, ElementsAre());
  machine.PassTime(1us);
  machine.PassTime(1s);
  EXPECT_THAT(events, ElementsAre("dpc@2"));

  KeSetTimer(&timer, {.QuadPart = -1}, &dpc);
  KeInitializeTimer(&timer);
  EXPECT_THAT(machine.report().Take(), ElementsAre(HasSubstr("armed timer")));
  EXPECT_TRUE(KeCancelTimer(&timer));
  machine.PassTime(1s);
  EXPECT_EQ(events.size(), 1);
}

TEST_F(KernelProcessor, ASpinLockKeepsThreadsApart) {
  int count = 0;
  const auto add = [&] {
    for (int i = 0; i < 2000; ++i) {
      KIRQL level;
      KeAcquireSpinLock(&lock, &level);
      const int before = count;
      // Yielding between read and write invites the other thread in; without the lock, updates
      // could be lost and the sum fall below 4000.
      if (i % 100 == 0) std::this_thread::yield();
      count = before + 1;
      KeReleaseSpinLock(&lock, level);
    }
  };
  {
    const std::jthread other(add);
    add();
  }
  EXPECT_EQ(count, 4000);
}

}  // namespace
}  // namespace sim
