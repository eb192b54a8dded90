/*
 * Drives the display driver's command path from a client's side and judges it by status codes,
 * timestamps and the pixels that come out. A test starts the machine, which also creates a client,
 * acquires a buffer of packets for it, submits that buffer and reads the screen or waits for the
 * timestamp the submission was given. Holding the command processor keeps work in flight, so that
 * refusals and buffer reuse can be seen. Other tests bind the client to a window to check clipping
 * and change reports, or let the client write to the ring itself in turn with the driver.
 */
#include <ioaccess.h>

#include "common/qbx_ring.h"
#include "tests/kernel/display/display_fixture.h"

namespace zrv::test {
namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr RECT kScreen = {0, 0, 640, 480};

class Commands : public DisplayTest {
 protected:
  // Hides the fixture's method of the same name, so a test must set `config` first and call this
  // before any helper that uses `client`.
  void Start() {
    DisplayTest::Start();
    client = CreateClient();
  }

  // The record is updated in place: after a success its `timestamp` is the one to wait for, so
  // callers keep the record instead of passing a temporary.
  QbxStatus Submit(SubmissionRecord& record) { return Update(ZRV_PKT_QBX_SUBMIT_BUFFER, record); }
  SubmissionRecord PrepareFill(uint32_t colour) { return Prepare(client, FillPackets(Primary(), kScreen, colour)); }
  // With no flags the call reports at once whether the work is done; `kBlock` makes it wait, and
  // it ends in a timeout if the work stays held.
  QbxStatus Wait(Timestamp timestamp, uint32_t flags = 0) {
    return Qbx(ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT, Pack(TimestampWaitRecord{client, flags, timestamp}));
  }

  // The first attempt has to fail, since binding needs a window that the driver was told of
  // through the notify escape. A failed assertion here leaves only this helper, and the calling
  // test goes on.
  void Bind(HWND window) {
    WindowBindRecord record{.client = client, .window = HandleToULong(window)};
    ASSERT_NE(Update(ZRV_PKT_QBX_BIND_WINDOW, record), KIF_STATUS_OK) << "the driver has not heard of the window";
    ASSERT_GT(Escape(ZRV_ESC_WINDOW_NOTIFY, Pack(record.window)), 0);
    ASSERT_EQ(Update(ZRV_PKT_QBX_BIND_WINDOW, record), KIF_STATUS_OK);
  }

  uint32_t client = 0;
};

class CommandsOnEveryBoard : public Commands,
                             public testing::WithParamInterface<std::tuple<sim::Generation, sim::BusKind>> {};

TEST_P(CommandsOnEveryBoard, AFillReachesTheMonitor) {
  // The board is chosen before the start, which builds the machine from `config`.
  std::tie(config.adapter.generation, config.adapter.bus) = GetParam();
  Start();
  SubmissionRecord record = Prepare(client, FillPackets(Primary(), {10, 20, 30, 40}, kRed));
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);

  EXPECT_EQ(Wait(record.timestamp), KIF_STATUS_OK);
  EXPECT_EQ(Pixel(10, 20), kRed);
  // The right and bottom edges are exclusive: a fill of {10, 20, 30, 40} ends at pixel (29, 39),
  // and column 30 and row 40 keep their colour.
  EXPECT_EQ(Pixel(29, 39), kRed);
  EXPECT_NE(Pixel(30, 39), kRed);
  EXPECT_NE(Pixel(29, 40), kRed);
}

using enum sim::Generation;
INSTANTIATE_TEST_SUITE_P(, CommandsOnEveryBoard,
                         testing::Combine(testing::Values(kG1, kG2, kG3, kG4),
                                          testing::Values(sim::BusKind::kAgp, sim::BusKind::kPci)));

TEST_F(Commands, WorkInFlightKeepsItsTimestampAheadAndItsMemoryTaken) {
  Start();
  machine->adapter().commandProcessor().Hold(true);
  SubmissionRecord first = PrepareFill(kRed);
  const uint32_t firstAddress = first.gpuAddress;
  ASSERT_EQ(Submit(first), KIF_STATUS_OK);

  EXPECT_EQ(Wait(first.timestamp), KIF_STATUS_NOT_YET);
  EXPECT_EQ(Wait(first.timestamp, TimestampWaitRecord::kBlock), KIF_STATUS_TIMEOUT);
  // One past the newest timestamp has not been issued to anything, so it is an error and not
  // merely unfinished work.
  EXPECT_EQ(Wait(first.timestamp + 1), KIF_STATUS_BAD_ARGUMENT);
  EXPECT_NE(PrepareFill(kGreen).gpuAddress, firstAddress);

  machine->adapter().commandProcessor().Hold(false);
  EXPECT_EQ(Wait(first.timestamp), KIF_STATUS_OK);
  EXPECT_EQ(Pixel(0, 0), kRed);
  // Once the first fill has completed, its memory is the first to be handed out again.
  EXPECT_EQ(PrepareFill(kGreen).gpuAddress, firstAddress);
}

TEST_F(Commands, TheRingWrapsWithoutLosingASubmission) {
  Start();
  int executed = 0;
  machine->adapter().commandProcessor().Watch([&](auto) { ++executed; });
  // Enough submissions to pass the end of the ring; the count would fall short if one were lost at
  // the wrap.
  for (int i = 0; i < 1200; ++i) {
    SubmissionRecord record = Prepare(client, {0xC0001000, 0});
    ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  }
  EXPECT_EQ(executed, 1200);
}

// While the engine reads nothing, the ring fills: the driver then refuses a submission rather than write over lines
// that the engine has yet to read, and each one that it took runs once the engine goes on.
TEST_F(Commands, AFullRingRefusesWhatItCannotHold) {
  Start();
  int executed = 0;
  machine->adapter().commandProcessor().Watch([&](auto) { ++executed; });
  machine->adapter().commandProcessor().Hold(true);
  SubmissionRecord record = Prepare(client, {0xC0001000, 0});
  // The same buffer is submitted over and over, which is allowed while it is the newest. The limit
  // of 2000 only ends the loop should the ring never refuse.
  int accepted = 0;
  while (accepted < 2000 && Submit(record) == KIF_STATUS_OK) ++accepted;
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 2000) << "the ring took more than it holds";

  machine->adapter().commandProcessor().Hold(false);
  EXPECT_EQ(Wait(record.timestamp), KIF_STATUS_OK);
  EXPECT_EQ(executed, accepted);
  ASSERT_EQ(Submit(record), KIF_STATUS_OK) << "the ring has room again";
  EXPECT_EQ(executed, accepted + 1);
}

TEST_F(Commands, TheNewestBufferMayRunAgainUntilTheNextIsAcquired) {
  Start();
  SubmissionRecord record = PrepareFill(kRed);
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  const Timestamp first = record.timestamp;
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  EXPECT_EQ(record.timestamp, first + 1);

  // Acquiring another buffer is enough to retire the older one, even though the new one is never
  // submitted.
  PrepareFill(kGreen);
  EXPECT_EQ(Submit(record), KIF_STATUS_BAD_ARGUMENT);
}

TEST_F(Commands, NothingIsTakenOnTrust) {
  Start();
  const SubmissionRecord good = PrepareFill(kRed);
  const auto submit = [this](SubmissionRecord record) { return Submit(record); };
  // Copies the valid record and spoils one field, so each refusal can be put down to that field
  // alone.
  const auto with = [&good](uint32_t SubmissionRecord::*field, uint32_t value) {
    SubmissionRecord record = good;
    record.*field = value;
    return record;
  };
  EXPECT_EQ(submit(with(&SubmissionRecord::bytes, 4100)), KIF_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(submit(with(&SubmissionRecord::bytes, 6)), KIF_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(submit(with(&SubmissionRecord::handle, good.handle + 1)), KIF_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(submit(with(&SubmissionRecord::client, CreateClient())), KIF_STATUS_BAD_ARGUMENT);
  InAnotherProcess([&] { EXPECT_EQ(submit(good), KIF_STATUS_BAD_ARGUMENT); });
  // The valid record was only ever submitted from another process, so a red pixel would mean that
  // a refused submission ran.
  EXPECT_NE(Pixel(0, 0), kRed);

  SubmissionRecord huge{.client = client, .bytes = 0xFFFFFFFF};
  EXPECT_EQ(Update(ZRV_PKT_QBX_ACQUIRE_BUFFER, huge), KIF_STATUS_BAD_ARGUMENT);
  // Counting starts at 1 because `good` still holds a buffer; the oversized request before it took
  // none.
  for (uint32_t held = 1; held < kMaxBuffersPerClient; ++held) PrepareFill(kRed);
  SubmissionRecord oneMore{.client = client, .bytes = 4};
  EXPECT_EQ(Update(ZRV_PKT_QBX_ACQUIRE_BUFFER, oneMore), KIF_STATUS_TOO_MANY_BUFFERS);
}

TEST_F(Commands, ABoundClientDrawsOnlyWhereItsWindowShows) {
  Start();
  const HWND window = NewWindow(100, 100, 100, 100);
  NewWindow(150, 150, 100, 100);
  Bind(window);
  SubmissionRecord record = PrepareFill(kRed);
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  // The fill covers the whole screen, but the second window hides the square from (150, 150) to
  // (200, 200), which leaves 10000 - 2500 = 7500 red pixels.
  EXPECT_EQ(std::ranges::count(machine->adapter().ScanOut().pixels, kRed), 100 * 100 - 50 * 50);
  EXPECT_EQ(Pixel(100, 100), kRed);

  ShowWindow(window, SW_HIDE);
  record = PrepareFill(kGreen);
  // A hidden window is no error: the submission succeeds and draws nothing.
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  EXPECT_EQ(std::ranges::count(machine->adapter().ScanOut().pixels, kGreen), 0);
}

TEST_F(Commands, EachChangeOfTheTargetIsReportedOnceAndKeepsTheBufferBack) {
  Start();
  const HWND window = NewWindow(100, 100, 100, 100);
  Bind(window);
  SubmissionRecord record = PrepareFill(kRed);

  MoveWindow(window, 0, 0, 100, 100, TRUE);
  EXPECT_EQ(Submit(record), KIF_STATUS_WINDOW_MOVED);
  EXPECT_NE(Pixel(0, 0), kRed);
  // The refusal only reported the move and did not use up the buffer, so the same record goes
  // through unchanged.
  EXPECT_EQ(Submit(record), KIF_STATUS_OK);

  ASSERT_EQ(machine->win32().ChangeMode(0, {800, 600, 32, 60}), DISP_CHANGE_SUCCESSFUL);
  record = PrepareFill(kGreen);
  // A mode change costs two reports, first the surface and then the window, and the window stays
  // refused until the driver is notified of it again.
  EXPECT_EQ(Submit(record), KIF_STATUS_SURFACE_LOST);
  EXPECT_EQ(Submit(record), KIF_STATUS_WINDOW_CHANGED);
  ASSERT_GT(Escape(ZRV_ESC_WINDOW_NOTIFY, Pack(HandleToULong(window))), 0);
  EXPECT_EQ(Submit(record), KIF_STATUS_OK);
  EXPECT_EQ(Pixel(0, 0), kGreen);

  DestroyWindow(window);
  EXPECT_EQ(Submit(record), KIF_STATUS_WINDOW_CHANGED);
  EXPECT_EQ(Submit(record), KIF_STATUS_REFUSED);
}

// A window whose visible region found no memory counts as changed until it has been read, so that the client names
// it again instead of drawing nothing into it for as long as it stays where it is.
TEST_F(Commands, AWindowIsDrawnIntoOnceItsRegionHasBeenReadAfterAFailure) {
  Start();
  // Each round lets one more kernel allocation succeed before the failure, and the loop ends with
  // the first round in which none was left to fail.
  for (uint64_t successes = 0;; ++successes) {
    SCOPED_TRACE(successes);
    const HWND window = NewWindow(100, 100, 100, 100);
    WindowBindRecord record{.client = client, .window = HandleToULong(window)};
    machine->faults().Fail(sim::Service::kKernelAllocation, successes);
    const bool tracked = Escape(ZRV_ESC_WINDOW_NOTIFY, Pack(record.window)) > 0;
    // Healing before the bind confines the failure to the notification; the result tells whether
    // it struck at all.
    const bool injected = machine->faults().Heal(sim::Service::kKernelAllocation) != 0;
    EXPECT_EQ(tracked, !injected);

    if (Update(ZRV_PKT_QBX_BIND_WINDOW, record) != KIF_STATUS_OK) {
      ASSERT_GT(Escape(ZRV_ESC_WINDOW_NOTIFY, Pack(record.window)), 0);
      ASSERT_EQ(Update(ZRV_PKT_QBX_BIND_WINDOW, record), KIF_STATUS_OK);
    }
    // The colours alternate so that pixels left by the round before cannot pass for this round's
    // fill.
    SubmissionRecord fill = PrepareFill(successes % 2 == 0 ? kRed : kGreen);
    ASSERT_EQ(Submit(fill), KIF_STATUS_OK);
    EXPECT_EQ(Pixel(100, 100), successes % 2 == 0 ? kRed : kGreen);
    EXPECT_EQ(Pixel(199, 199), successes % 2 == 0 ? kRed : kGreen);
    DestroyWindow(window);
    if (!injected) break;
  }
}

TEST_F(Commands, AClientAndTheDriverTakeTurnsAtTheRing) {
  Start();
  RingLockRecord ring{.client = client};
  ASSERT_EQ(Update(ZRV_PKT_QBX_REGISTER_LOCK_EVENT, ring), KIF_STATUS_OK);
  ASSERT_GT(ring.regionCount, 0u);
  std::array<ContextUpdateRecord, 2> update{{{.client = client}}};
  ASSERT_EQ(Qbx(ZRV_PKT_QBX_UPDATE_CONTEXT, Pack(update[0]), update), KIF_STATUS_OK);
  RingLockPage& page = *ring.lockPage.Get();
  // Updating the context has handed the ring to this client, with its id and the writing flag in
  // the lock word.
  ASSERT_EQ(page.lockWord, ring.ringClientId | RingLockPage::kWriting);

  std::vector<uint32_t> words = FillPackets(Primary(), kScreen, kRed);
  // The 7 here matches `lastTimestamp` below and is what `completed` reads once the engine has run
  // these words.
  words.insert(words.end(), {0x30578, 7, 0, 7, 0});
  // Copied in one run, so the words must fit before the ring's end; offsets count words, not
  // bytes.
  std::ranges::copy(words, ring.ringBase.Get() + page.writeOffset);
  page.writeOffset += words.size();
  page.lastTimestamp = 7;
  // The words and the page are complete before this write, which sets the engine going.
  WRITE_REGISTER_ULONG(&ring.control->writePointer, page.writeOffset);
  EXPECT_EQ(Pixel(0, 0), kRed);
  EXPECT_EQ(ring.progress->completed, 7u);
  EXPECT_EQ(page.readOffset, page.writeOffset);

  SubmissionRecord record = PrepareFill(kGreen);
  EXPECT_EQ(Submit(record), KIF_STATUS_REFUSED) << "the client is still writing";
  page.lockWord = 0;
  ASSERT_EQ(Submit(record), KIF_STATUS_OK);
  // The driver carries on from the client's `lastTimestamp`: 7 + 1 = 8.
  EXPECT_EQ(record.timestamp, 8u);
  EXPECT_EQ(Pixel(0, 0), kGreen);

  SubmissionRecord region{.flags = SubmissionRecord::kKeepBuffer, .client = client, .handle = ring.regions[0].handle};
  EXPECT_EQ(Submit(region), KIF_STATUS_BAD_ARGUMENT) << "the region is not claimed";
  *ring.regions[0].owner.Get() = ring.ringClientId;
  EXPECT_EQ(Submit(region), KIF_STATUS_OK);
  // Destroying the context also gives up the client's claim on the region, so the owner word
  // returns to 0.
  ASSERT_EQ(Qbx(ZRV_PKT_QBX_DESTROY_CONTEXT, Pack(client)), KIF_STATUS_OK);
  EXPECT_EQ(*ring.regions[0].owner.Get(), 0u);
}

}  // namespace
}  // namespace zrv::test
