/*
 * Tests the driver's hardware lock: that it nests for its holder, shuts other threads out, copes
 * with a thread that cannot attach and comes free when its holder detaches. Each test starts the
 * machine first and then acts through further threads of the same process. The last one shows how
 * a fast swap notice is put off while another thread has the lock.
 */
#include "opengl/kernel/device/hardware_lock.h"

#include <gldrv.h>

#include <atomic>
#include <latch>

#include "opengl/base/current_context.h"
#include "opengl/kernel/device/lock_threads.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/state/context_handle.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;

class Lock : public DriverTest {
 protected:
  void SetUp() override { Start(); }

  // Asks from a thread of its own, since a second acquisition by the holder would just nest. The
  // release follows even a failed try.
  bool IsFreeForAnotherThread() {
    bool taken = false;
    process().Run([&] {
      taken = KifTryAcquireHardwareLock();
      KifReleaseHardwareLock();
      KifDetachThread();
    });
    return taken;
  }
};

TEST_F(Lock, OnlyTheOutermostReleaseOfTheHolderFreesIt) {
  ASSERT_TRUE(KifAcquireHardwareLock());
  ASSERT_TRUE(KifAcquireHardwareLock());
  EXPECT_FALSE(IsFreeForAnotherThread());
  KifReleaseHardwareLock();
  EXPECT_FALSE(IsFreeForAnotherThread());
  KifReleaseHardwareLock();
  EXPECT_TRUE(IsFreeForAnotherThread());
}

TEST_F(Lock, ThreadsExcludeEachOtherEvenWhenAnotherProcessTakesTheirWakeUps) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 200;
  std::atomic<bool> done = false;
  // The event resets itself whenever it satisfies a wait, so a wake-up taken here is lost to the
  // threads below. The timeout of a millisecond lets the loop see `done`.
  const std::jthread thief = machine().CreateProcess().Spawn([&] {
    const HANDLE event = CreateEventA(nullptr, FALSE, FALSE, "ZRV_EVENT");
    while (!done) WaitForSingleObject(event, 1);
    CloseHandle(event);
  });

  int counter = 0;
  std::vector<std::jthread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.push_back(process().Spawn([&] {
      for (int round = 0; round < kRounds; ++round) {
        const HardwareLock lock;
        // The yield between reading and writing invites another thread in. With two holders at
        // once an increment would be lost, and the count would end below 4 * 200 = 800.
        const int seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
      }
    }));
  }
  // Clearing joins the workers, so the thief competes until the last round and the counter is read
  // after all writes.
  threads.clear();
  done = true;
  EXPECT_EQ(counter, kThreads * kRounds);
}

TEST_F(Lock, AThreadThatCannotAttachGetsNoLockAndTriesAgainNextTime) {
  process().Run([&] {
    machine().faults().Fail(sim::Service::kUserAllocation);
    EXPECT_FALSE(HardwareLock());
    EXPECT_EQ(GetLastError(), 0xC0070008u);

    // An injected fault spoils one attempt, so the third succeeds with nothing reset.
    machine().faults().Fail(sim::Service::kEscape);
    EXPECT_FALSE(HardwareLock());
    EXPECT_TRUE(HardwareLock());
  });
  EXPECT_TRUE(IsFreeForAnotherThread());
}

// The entry stubs send a thread without a context to the table that does nothing; taking the lock changes no part of
// that, or the thread would seem to have a context to the entries that ask.
TEST_F(Lock, AThreadWithoutAContextHasNoneAfterTakingIt) {
  process().Run([&] {
    ASSERT_TRUE(KifAcquireHardwareLock());
    EXPECT_EQ(CurrentContextOrNull(), nullptr);
    EXPECT_EQ(DrvGetProcAddress("glActiveTextureARB"), nullptr);
    EXPECT_EQ(GetLastError(), 0xC0070006u);
    KifReleaseHardwareLock();
    KifDetachThread();
  });
}

TEST_F(Lock, AThreadThatEndsWhileHoldingItFreesIt) {
  process().Run([] {
    ASSERT_TRUE(KifAcquireHardwareLock());
    KifDetachThread();
  });
  EXPECT_TRUE(IsFreeForAnotherThread());
}

TEST_F(Lock, AFastSwapNoticeNeverWaitsForItAndIsActedOnLater) {
  GlContext& ctx = CreateContext();
  const UINT message = KifGetFastSwapMessage();
  ctx.handle->pendingChanges = 0;
  KifHandleFastSwapMessage(message, 7);
  EXPECT_EQ(KifGetFastSwapState(), kFastSwapOff);

  std::latch held(1);
  std::latch noticed(1);
  std::jthread sender = process().Spawn([&] {
    const HardwareLock lock;
    held.count_down();
    noticed.wait();
  });
  held.wait();
  // With the lock held elsewhere, the new state is noted but the context is not marked.
  KifHandleFastSwapMessage(message, kFastSwapJustEntered);
  EXPECT_EQ(KifGetFastSwapState(), kFastSwapJustEntered);
  EXPECT_EQ(ctx.handle->pendingChanges, 0u);
  noticed.count_down();
  sender.join();

  // Any later message will do to catch up, even one that has nothing to do with fast swaps.
  KifHandleFastSwapMessage(WM_NULL, 0);
  EXPECT_NE(ctx.handle->pendingChanges, 0u);
  EXPECT_EQ(KifQueryFastSwap(), kFastSwapOff);
}

}  // namespace
}  // namespace zrv::test
