/*
 * Follows signals from the miniport to a user-mode event, whether a request, an interrupt, a hot
 * plug, a queued message or a rotation causes them, and checks timed register updates separately.
 * BootWithEvent enters a simulated process, creates an event and trades its handle for an object
 * pointer, on which TakeSignal then waits. Interrupts, messages and rotations reach the event only
 * once it has been registered for them. TimedUpdate needs no event: it arms a timer, moves
 * simulated time and reads the status.
 */
#include <windows.h>

#include "common/vox_escapes.h"
#include "tests/support/miniport_requests.h"

namespace zrv::test {
namespace {

using namespace std::chrono_literals;

class Events : public RequestTest {
 protected:
  // The process must still be entered while the reference and the handle are given up, since a
  // handle only has meaning in its own process. An engaged thread_ also tells that BootWithEvent
  // ran.
  void TearDown() override {
    if (thread_) {
      Tell(IOCTL_ZRV_DEREFERENCE_EVENT, EventRequest{object});
      CloseHandle(handle);
      thread_.reset();
    }
    RequestTest::TearDown();
  }

  void BootWithEvent() {
    BootToDefaultMode();
    thread_.emplace(machine().CreateProcess());
    // Auto-reset and initially unset, so a successful wait uses up the signal, and several sets
    // without a wait between them count as one.
    handle = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    object = Ask<EventRequest>(IOCTL_ZRV_REFERENCE_EVENT, EventRequest{handle}).event;
  }

  bool TakeSignal() { return !Ask<EventWaitReply>(IOCTL_ZRV_QBX_WAIT_EVENT, EventRequest{object, 5000}).timedOut; }

  Reply ReadMessage(uint32_t capacity = 0) {
    return Request(IOCTL_ZRV_READ_MESSAGE, Pack(MessageRequest{{.capacity = capacity}}),
                   sizeof(MessageHeader) + capacity);
  }

  HANDLE handle = nullptr;
  void* object = nullptr;

 private:
  std::optional<sim::Thread> thread_;
};

TEST_F(Events, AReferencedEventCanBeSignalledAndAwaited) {
  BootWithEvent();
  EXPECT_FALSE(TakeSignal());
  Tell(IOCTL_ZRV_QBX_SET_EVENT, EventRequest{object});
  EXPECT_TRUE(TakeSignal());
  EXPECT_EQ(Request(IOCTL_ZRV_QBX_REFERENCE_EVENT, Pack(EventRequest{&handle}), 16).status, ERROR_INVALID_PARAMETER);
}

class TimestampInterrupt : public Events, public ::testing::WithParamInterface<bool> {};

TEST_P(TimestampInterrupt, SignalsItsEventAfterModeSetsAndSleep) {
  constexpr uint32_t kTimestampBit = 1u << 30;
  const auto expectDelivery = [&](const char* when) {
    chip().RaiseInterrupt(kTimestampBit);
    EXPECT_TRUE(TakeSignal()) << when;
    // The interrupt bit must be gone from register 17 afterwards, so the handler has to
    // acknowledge the interrupt as well as signal the event.
    EXPECT_EQ(chip().Read(17) & kTimestampBit, 0u) << when;
  };
  SetValue("DisableMMLIB", !GetParam());
  BootWithEvent();
  ASSERT_EQ(Switches().Has(feature::DisableMMLIB), !GetParam());
  TimestampEventRequest request{sizeof request, &object, 8, interrupt_source::kTimestamp};
  EXPECT_EQ(Tell(IOCTL_ZRV_SET_INTERRUPT_EVENT, request), ERROR_INVALID_PARAMETER);
  request.priorityIncrement = 1;
  ASSERT_EQ(Tell(IOCTL_ZRV_SET_INTERRUPT_EVENT, request), NO_ERROR);
  expectDelivery("at first");

  // The event is registered only once, so the registration has to survive everything from here on.
  // Three resets against one mode set would leave an enable that counts them out of balance.
  for (int i = 0; i < 3; ++i) Tell(IOCTL_VIDEO_RESET_DEVICE);
  SetMode({0, 800, 600, 32, 60});
  expectDelivery("after several resets and one mode set");

  view().SetPowerState(VideoPowerStandBy);
  view().SetPowerState(VideoPowerOff);
  adapter().LosePower();
  view().SetPowerState(VideoPowerOn);
  SetMode({0, 800, 600, 32, 60});
  expectDelivery("after sleep");
}

INSTANTIATE_TEST_SUITE_P(, TimestampInterrupt, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ThroughMultimedia" : "ByTheOwnHandler"; });

TEST_F(Events, TheHotPlugEventFollowsThePanelBothWays) {
  SetValue("DisableHotPlugDFP", 0);
  BootWithEvent();
  const auto listen = [&](uint32_t source) {
    return Tell(IOCTL_ZRV_REGISTER_INTERRUPT_EVENT, InterruptEventRequest{object, source});
  };
  EXPECT_EQ(listen(interrupt_source::kSoftware), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(listen(0x20020000), NO_ERROR);
  ASSERT_EQ(listen(interrupt_source::kHotPlug), NO_ERROR);
  adapter().outputs().Plug({sim::Output::kPanel});
  EXPECT_TRUE(TakeSignal());
  adapter().outputs().Unplug(sim::Output::kPanel);
  // The plug's signal has been used up by now, so this one has to come from the unplugging.
  EXPECT_TRUE(TakeSignal());
}

TEST_F(Events, TheRingKeepsEightMessagesInOrderAndWakesItsReaderForEach) {
  BootWithEvent();
  // Queued before anybody listens, so it must be lost: the first message read later has code 0,
  // not 99.
  Tell(IOCTL_ZRV_QUEUE_MESSAGE, 99u);
  ASSERT_EQ(Tell(IOCTL_ZRV_REGISTER_MESSAGE_EVENT, object), NO_ERROR);
  EXPECT_EQ(Tell(IOCTL_ZRV_REGISTER_MESSAGE_EVENT, object), ERROR_INSUFFICIENT_BUFFER);

  // Of 9 messages, codes 0 to 7 are kept and 8, the newest, is dropped. All are queued before the
  // first read and the auto-reset event merges their signals, so reading a message has to set the
  // event again while others wait.
  for (uint32_t sent : {3u, 9u}) {
    for (uint32_t code = 0; code < sent; ++code) Tell(IOCTL_ZRV_QUEUE_MESSAGE, code);
    for (uint32_t code = 0; code < std::min(sent, 8u); ++code) {
      EXPECT_TRUE(TakeSignal());
      EXPECT_EQ(ReadMessage().As<MessageHeader>().code, code);
    }
    EXPECT_FALSE(TakeSignal());
    EXPECT_EQ(ReadMessage().status, ERROR_INSUFFICIENT_BUFFER);
  }
}

TEST_F(Events, AMessageFromUserModeReachesTheRingWithItsData) {
  BootWithEvent();
  // The payload's size word, then the code, the length and the data.
  const auto send = [&](uint32_t code, uint32_t length, uint32_t payloadSize = 300) {
    Bytes payload = Pack(payloadSize, code, length, 0xABu, 0xACu);
    payload.resize(payloadSize);
    return Escape(VOX_ESC_QUEUE_MESSAGE, 0, payload).status;
  };
  EXPECT_EQ(send(0x4320, 8), ERROR_GEN_FAILURE);  // Nobody listens yet
  ASSERT_EQ(Tell(IOCTL_ZRV_REGISTER_MESSAGE_EVENT, object), NO_ERROR);

  ASSERT_EQ(send(0x4321, 8), NO_ERROR);
  EXPECT_TRUE(TakeSignal());
  const Reply message = ReadMessage(8);
  EXPECT_EQ(message.As<MessageHeader>().code, 0x4321u);
  EXPECT_EQ(message.As<uint64_t>(sizeof(MessageHeader)), 0xAC'000000ABu);

  // 300 bytes of payload hold 288 of data after the three words.
  EXPECT_EQ(send(0x4322, 289), ERROR_GEN_FAILURE);
  // Four bytes of data would fit, but a payload of 296 bytes is refused for its own length.
  EXPECT_EQ(send(0x4323, 4, 296), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(ReadMessage(8).status, ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(Events, Windows2000HoldsAReferenceOnlyToTheLatestEvent) {
  config.system = sim::SystemVersion::kWindows2000;
  BootWithEvent();
  EXPECT_EQ(Tell(IOCTL_ZRV_REGISTER_ROTATION_EVENT, &handle), ERROR_INVALID_PARAMETER);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Tell(IOCTL_ZRV_REGISTER_ROTATION_EVENT, handle), NO_ERROR);
  Tell(IOCTL_ZRV_SET_ROTATION_ANGLE, RotationRequest{1, 0});
  EXPECT_TRUE(TakeSignal());
  Tell(IOCTL_ZRV_REGISTER_ROTATION_EVENT, HANDLE{});
}

class TimedUpdate : public RequestTest {
 protected:
  bool Arm(Flags<TimedUpdateFlag> flags) {
    // Asks for a delay of 10 ms and a shift of 0x100, and passes the present value of register
    // 133. The answer is false while an earlier update is still armed.
    return Ask<uint32_t>(IOCTL_ZRV_START_TIMER, TimedUpdateRequest{10, flags, 0x100, {}, chip().Read(133)});
  }
  uint32_t StatusAfter(sim::Duration time) {
    machine().PassTime(time);
    return Ask<uint32_t>(IOCTL_ZRV_GET_TIMER_STATUS) & ~timer_status::kFrameMask;
  }
};

TEST_F(TimedUpdate, FlipsToAShiftedPictureAfterItsDelay) {
  BootToDefaultMode();
  chip().Stored(273) = 0x5000;
  chip().Stored(280) = 640;
  ASSERT_TRUE(Arm(TimedUpdateFlag::kMoveDown));
  EXPECT_FALSE(Arm(TimedUpdateFlag::kMoveUp));
  EXPECT_EQ(StatusAfter(9ms), timer_status::kArmed);
  EXPECT_EQ(StatusAfter(2ms), timer_status::kDone);
  // Moving down takes the shift off the address in register 273: 0x5000 - 0x100 = 0x4F00, stored
  // with bit 0 set. The next update adds it back, 0x4F00 + 0x100 = 0x5000, and writes register
  // 273, which is cleared beforehand so that an old value cannot pass for the new one.
  EXPECT_EQ(chip().Stored(276), 0x4F01u);
  EXPECT_EQ(chip().Stored(281), 640u);
  EXPECT_EQ(chip().Stored(284), 0x43u);

  chip().Stored(273) = 0;
  Arm(TimedUpdateFlag::kMoveUp);
  EXPECT_EQ(StatusAfter(11ms), timer_status::kDone);
  EXPECT_EQ(chip().Stored(273), 0x5000u);
  EXPECT_EQ(chip().Stored(284), 0u);
  EXPECT_EQ(chip().Stored(260) & 1, 0u);
}

TEST_F(TimedUpdate, CanBeSkippedCancelledOrFail) {
  BootToDefaultMode();
  Arm(TimedUpdateFlag::kSkip);
  EXPECT_EQ(StatusAfter(11ms), timer_status::kSkipped);
  Arm(TimedUpdateFlag::kMoveUp);
  Tell(IOCTL_ZRV_CANCEL_TIMER);
  EXPECT_EQ(StatusAfter(11ms), 0u);
  // With register 133 held at 5 before arming, the update ends as failed instead of done.
  chip().OnRead(133, [] { return 5; });
  Arm(TimedUpdateFlag::kMoveUp);
  EXPECT_EQ(StatusAfter(11ms), timer_status::kFailed);
}

}  // namespace
}  // namespace zrv::test
