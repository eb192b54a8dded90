/*
 * Drives the display driver through its escape interface on a simulated machine and checks
 * statuses, reply layouts and pixels. Each test sets up config, then calls Start, which boots the
 * machine from it and enters a process; a change to config after that has no effect on the running
 * machine. Requests go through Packet or Escape to the driver, and results are compared with what
 * the simulated adapter scans out or with fixed record sizes. Most protocol tests walk a table of
 * cases and print the function number in hex when a row fails.
 */
#include "common/flags.h"
#include "common/gl_escape.h"
#include "common/vox_escape_records.h"
#include "common/vox_escapes.h"
#include "tests/kernel/display/display_fixture.h"
#include "tests/support/random_bytes.h"

namespace zrv::test {
namespace {

using Device = DisplayTest;

// Lets one more call of a service succeed in each round before the next one fails, so the failure
// moves through the mode change step by step. The loop has no fixed bound: it ends with the first
// round in which no call was made to fail.
TEST_F(Device, AModeChangeThatFailsAtAnyStepLeavesTheOldModeWorking) {
  Start();
  for (sim::Service service : {sim::Service::kKernelAllocation, sim::Service::kIoControl}) {
    // The loop for the previous service ends in 800x600, so without this the second service would
    // start from the mode it is about to ask for.
    ASSERT_EQ(machine->win32().ChangeMode(0, config.mode), DISP_CHANGE_SUCCESSFUL);
    for (uint64_t successes = 0;; ++successes) {
      machine->faults().Fail(service, successes);
      const bool changed = machine->win32().ChangeMode(0, {800, 600, 32, 60}) == DISP_CHANGE_SUCCESSFUL;
      const bool injected = machine->faults().Heal(service) != 0;

      // A change may succeed although a call failed on the way, so the expected width follows the
      // reported result: 800 after success, 640 after failure. The scanned-out picture and the
      // driver's own record of the primary surface must both agree with it.
      const uint32_t width = changed ? 800 : 640;
      ASSERT_EQ(machine->adapter().ScanOut().width, width) << successes;
      ASSERT_EQ(Primary().width, width) << successes;
      // No call failed in this round, so the change ran through all of its steps and has to
      // succeed. Larger counts would only repeat it.
      if (!injected) {
        ASSERT_TRUE(changed);
        break;
      }
      // Puts back 640x480 for the next round, and shows that a mode can still be set after the
      // failure.
      ASSERT_EQ(machine->win32().ChangeMode(0, config.mode), DISP_CHANGE_SUCCESSFUL);
    }
  }
}

TEST_F(Device, PacketsSayWhatIsWrongWithTheirBuffers) {
  Start();
  struct Case {
    uint32_t function;
    size_t payload;
    size_t reply;
    int status;
  };
  // Size rules differ between packets. The device configuration is refused a reply of 192 bytes
  // where 96 is served, while the workstation mode accepts 100 bytes for its 96 and ignores 8
  // bytes of payload. An absent buffer has a status of its own, apart from one of the wrong size.
  // The two rows that expect kPacketFailed have the right sizes but carry only zeros, so it is
  // their contents that are refused.
  constexpr Case kCases[] = {
      {ZRV_PKT_QUERY_DEVICE_CONFIG, 0, 96, kPacketOk},
      {ZRV_PKT_QUERY_DEVICE_CONFIG, 0, 192, kPacketBadReplySize},
      {ZRV_PKT_QUERY_DEVICE_CONFIG, 4, 96, kPacketBadInputSize},
      {ZRV_PKT_QUERY_WORKSTATION_MODE, 8, 100, kPacketOk},
      {ZRV_PKT_QUERY_WORKSTATION_MODE, 0, 95, kPacketBadReplySize},
      {ZRV_PKT_QUERY_WORKSTATION_MODE, 0, 0, kPacketMissingReply},
      {ZRV_PKT_READ_REGISTERS, 0, 12, kPacketMissingInput},
      {ZRV_PKT_UPDATE_SHARED_BUFFERS, 32, 0, kPacketFailed},
      {ZRV_PKT_SET_ENGINE_STATE, 8, 0, kPacketFailed},
      {0x400999, 0, 0, kPacketUnsupported},
      {VOX_ESC_GET_VIEW_CONTROLLERS, 0, 12, ToUnderlying(VoxStatus::kDone)},
      {VOX_ESC_GET_VIEW_CONTROLLERS, 0, 4, ToUnderlying(VoxStatus::kOutputTooShort)},
  };
  for (const Case& each : kCases) {
    Bytes reply(each.reply);
    EXPECT_EQ(Packet(each.function, Bytes(each.payload), reply.data(), reply.size()), each.status)
        << sim::Hex(each.function);
  }
  // Packet puts a whole header in front of any payload, so an input as short as 15 bytes has to go
  // through Escape itself. The escape then answers a negative number instead of a packet status.
  EXPECT_LT(Escape(ZRV_ESCAPE_PACKET, Bytes(15)), 0);
}

// The display driver hands user mode the status that the miniport's escape function gave, whatever road it took.
TEST_F(Device, AVoxPacketComesBackWithTheStatusOfItsFunction) {
  Start();
  struct Case {
    uint32_t function;
    Bytes payload;
    size_t reply;
    VoxStatus status;
  };
  // Each row brings out a different status. The first and fifth call the same function and differ
  // only in the reply, 12 bytes against 4, so the length alone turns kDone into kOutputTooShort.
  const Case kCases[] = {
      {VOX_ESC_GET_VIEW_CONTROLLERS, {}, 12, VoxStatus::kDone},
      {0x110008, {}, 0, VoxStatus::kNotSupported},
      {VOX_ESC_ENUM_CONTROLLER_MODE, Pack(1u << 20, 1u), 24, VoxStatus::kNotFound},
      {VOX_ESC_GET_TMDS_OPTION, {}, 8, VoxStatus::kInputTooShort},
      {VOX_ESC_GET_VIEW_CONTROLLERS, {}, 4, VoxStatus::kOutputTooShort},
      {VOX_ESC_VALIDATE_DISPLAY_MAPPING, Pack(VoxDisplayMapping{12, 0, 0}), 28, VoxStatus::kRefused},
      {VOX_ESC_OVERLAY_RESTORE_CONTROLLER_MODE, {}, 0, VoxStatus::kFailed},
  };
  for (const Case& each : kCases) {
    Bytes reply(each.reply);
    EXPECT_EQ(Packet(each.function, each.payload, reply.data(), reply.size()), ToUnderlying(each.status))
        << sim::Hex(each.function);
  }
}

// Every packet that user mode sends is served, and refused a payload or a reply a byte shorter than its record.
TEST_F(Device, PacketsAreServedAtTheSizesOfTheirRecords) {
  Start();
  struct Case {
    uint32_t function;
    size_t payload;
    size_t reply;
  };
  // A size of 0 means that the packet has no buffer on that side. The loops below skip the
  // short-buffer check for it, since 0 - 1 would wrap to the largest size_t.
  constexpr Case kDevicePackets[] = {
      {ZRV_PKT_READ_REGISTERS, 12, 12},        {ZRV_PKT_READ_REGISTERS_ALT, 12, 12},
      {ZRV_PKT_QUERY_ADAPTER_INFO, 0, 64},     {ZRV_PKT_QUERY_DEVICE_CONFIG, 0, 96},
      {ZRV_PKT_QUERY_ADAPTER_PARAMS, 0, 88},   {ZRV_PKT_SET_ENGINE_STATE, 8, 0},
      {ZRV_PKT_CREATE_SHARED_BUFFERS, 0, 432}, {ZRV_PKT_DESTROY_SHARED_BUFFERS, 0, 0},
      {ZRV_PKT_UPDATE_SHARED_BUFFERS, 32, 0},  {ZRV_PKT_QUERY_WORKSTATION_MODE, 0, 96},
      {ZRV_PKT_QUERY_FUNCTION_SUPPORT, 4, 0},  {ZRV_PKT_QUERY_PACKET_VERSION, 0, 4},
  };
  // These packets answer with an encoded QbxStatus, so their results are decoded before they are
  // compared. Their loop checks only the refusals and the support query, as zeroed records name no
  // real client or buffer.
  constexpr Case kQbxPackets[] = {
      {ZRV_PKT_QBX_CHECK_VERSION, 4, 0},
      {ZRV_PKT_QBX_ACQUIRE_BUFFER, 64, 64},
      {ZRV_PKT_QBX_RELEASE_BUFFER, 64, 64},
      {ZRV_PKT_QBX_SUBMIT_BUFFER, 64, 64},
      {ZRV_PKT_QBX_WAIT_RING0_TIMESTAMP, 12, 0},
      {ZRV_PKT_QBX_WAIT_TIMESTAMP, 16, 0},
      {ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT, 16, 0},
      {ZRV_PKT_QBX_QUERY_CAPS, 48, 48},
      {ZRV_PKT_QBX_CREATE_CONTEXT, 0, 4},
      {ZRV_PKT_QBX_DESTROY_CONTEXT, 4, 0},
      {ZRV_PKT_QBX_SYNC_RINGS, 0, 0},
      {ZRV_PKT_QBX_BIND_WINDOW, 32, 32},
      {ZRV_PKT_QBX_UNBIND_WINDOW, 4, 0},
      {ZRV_PKT_QBX_QUERY_TIMESTAMPS, 32, 32},
      {ZRV_PKT_QBX_REGISTER_LOCK_EVENT, 2096, 2096},
      {ZRV_PKT_QBX_UPDATE_CONTEXT, 32, 36},
  };
  // The function number is the payload, and the answer is the status of the query packet itself,
  // so no reply buffer is needed.
  const auto supported = [&](uint32_t function) { return Packet(ZRV_PKT_QUERY_FUNCTION_SUPPORT, Pack(function)); };
  const auto send = [&](uint32_t function, size_t payload, size_t reply) {
    Bytes buffer(reply);
    return Packet(function, Bytes(payload), buffer.data(), buffer.size());
  };

  for (const Case& each : kDevicePackets) {
    EXPECT_EQ(supported(each.function), kPacketOk) << sim::Hex(each.function);
    // A zeroed payload of the right size may still be refused for what it says, as the shared
    // buffer update is. Only the four statuses that complain about a buffer are ruled out here.
    EXPECT_THAT(send(each.function, each.payload, each.reply),
                ::testing::Not(::testing::AnyOf(kPacketBadInputSize, kPacketBadReplySize, kPacketMissingInput,
                                                kPacketMissingReply)))
        << sim::Hex(each.function);
    if (each.payload != 0) {
      EXPECT_EQ(send(each.function, each.payload - 1, each.reply), kPacketBadInputSize) << sim::Hex(each.function);
    }
    if (each.reply != 0) {
      EXPECT_EQ(send(each.function, each.payload, each.reply - 1), kPacketBadReplySize) << sim::Hex(each.function);
    }
  }
  // A payload is checked before the reply, so a row that asked too little of it would answer that the reply is short.
  for (const Case& each : kQbxPackets) {
    EXPECT_EQ(supported(each.function), kPacketOk) << sim::Hex(each.function);
    if (each.payload != 0) {
      // Both buffers are too short at once, for example 63 bytes of payload and 32 of reply for a
      // 64-byte record. The payload's error must win.
      EXPECT_EQ(DecodeQbxResult(send(each.function, each.payload - 1, each.reply / 2)), KIF_STATUS_BAD_ARGUMENT)
          << sim::Hex(each.function);
    }
    if (each.reply != 0) {
      EXPECT_EQ(DecodeQbxResult(send(each.function, each.payload, each.reply - 1)), KIF_STATUS_REPLY_TOO_SMALL)
          << sim::Hex(each.function);
    }
  }
  // Memory services have their packet numbers in a table of their own, so one of them is looked up
  // to show that the query covers them too.
  EXPECT_EQ(supported(FindMemoryService(MemoryService::kFreeMemory)->packet), kPacketOk);
  EXPECT_EQ(supported(0x400999), kPacketUnsupported);
  EXPECT_EQ(supported(0x6003FF), kPacketUnsupported);
}

// Each reply is as long as user mode expects it to be, says so in its first word, and is refused a byte shorter.
TEST_F(Device, VoxRepliesReachUserModeAtTheirOwnLength) {
  Start();
  struct Case {
    uint32_t function;
    Bytes payload;
    size_t reply;
  };
  // Several payloads begin with their own length in bytes: eight words give 32, four give 16 and
  // nine give 36. Words that are not listed are zero. The mode enumeration has no such length and
  // starts directly with its arguments.
  const Case kCases[] = {
      {VOX_ESC_GET_VERSION, {}, 8},
      {VOX_ESC_GET_ADAPTER_INFO, {}, 32},
      {VOX_ESC_DETECT_DISPLAYS, {}, 20},
      {VOX_ESC_GET_VIEW_CONTROLLERS, {}, 12},
      {VOX_ESC_GET_REGISTRY_PATH, {}, 1288},
      {VOX_ESC_GET_VIEW_REGISTRY_NAMES, {}, 528},
      {VOX_ESC_GET_FEATURE_FLAG, Pack(std::array<uint32_t, 8>{32, 1}), 32},
      {VOX_ESC_GET_TMDS_OPTION_SUPPORT, {}, 16},
      {VOX_ESC_GET_DISPLAY_MAPPING, Pack(std::array<uint32_t, 4>{16, 4, 1}), 18},
      {VOX_ESC_GET_CONTROLLER_DISPLAY_TYPES, {}, 20},
      {VOX_ESC_GET_CONTROLLER_CAPS, {}, 72},
      {VOX_ESC_GET_CONTROLLER_CONFIG, {}, 76},
      {VOX_ESC_FIND_MODE, Pack(std::array<uint32_t, 9>{36, 0, 1, 640, 480, 32}), 8},
      {VOX_ESC_GET_CONTROLLER_GAMMA, {}, 1032},
      {VOX_ESC_ENUM_CONTROLLER_MODE, Pack(std::array<uint32_t, 2>{0, 1}), 24},
      {VOX_ESC_GET_CONTROLLER_TIMING, {}, 96},
      {VOX_ESC_GET_CONTROLLER_GAMMA16, {}, 2056},
      {VOX_ESC_GET_DISPLAY_INFO, {}, 32},
      {VOX_ESC_GET_DISPLAY_ADJUSTMENT_RANGES, {}, 404},
      {VOX_ESC_GET_DISPLAY_ADJUSTMENT, {}, 104},
      {VOX_ESC_GET_DISPLAY_TIMING_OVERRIDE, {}, 296},
      {VOX_ESC_GET_DISPLAY_LIMITS, {}, 32},
      {VOX_ESC_GET_DISPLAY_EDID, {}, 280},
      {VOX_ESC_GET_CONFLICTING_DISPLAYS, {}, 124},
      {VOX_ESC_GET_DISPLAY_DETAILS, {}, 96},
      {VOX_ESC_OVERLAY_GET_VERSION, {}, 8},
      {VOX_ESC_OVERLAY_GET_OWNER, {}, 12},
      {VOX_ESC_OVERLAY_GET_MODE_INFO, {}, 152},
  };
  for (const Case& each : kCases) {
    // One byte more than the driver is told about, filled with 0xEE as a guard. For the 18-byte
    // display mapping, a write rounded up to 20 bytes would change it.
    Bytes reply(each.reply + 1, 0xEE);
    EXPECT_EQ(Packet(each.function, each.payload, reply.data(), each.reply), ToUnderlying(VoxStatus::kDone))
        << sim::Hex(each.function);
    // The buffer is plain bytes, so the first word is copied out instead of being read through a
    // cast pointer.
    uint32_t size = 0;
    std::memcpy(&size, reply.data(), sizeof size);
    EXPECT_EQ(size, each.reply) << sim::Hex(each.function);
    EXPECT_EQ(reply.back(), 0xEE) << sim::Hex(each.function);
    EXPECT_EQ(Packet(each.function, each.payload, reply.data(), each.reply - 1),
              ToUnderlying(VoxStatus::kOutputTooShort))
        << sim::Hex(each.function);
  }
}

TEST_F(Device, VoxRepliesCarryTheirFieldsWhereUserModeReadsThem) {
  Start();
  // The reply argument fixes the type, and with it the size sent to the driver, and also serves as
  // the buffer. A failed packet is reported but does not stop the test, so the later checks then
  // see whatever the buffer holds.
  const auto ask = [&]<typename Reply>(uint32_t function, const Bytes& payload, Reply reply) {
    EXPECT_EQ(Packet(function, payload, &reply, sizeof reply), ToUnderlying(VoxStatus::kDone)) << sim::Hex(function);
    return reply;
  };

  EXPECT_EQ(ask(VOX_ESC_GET_VERSION, {}, VoxValueRecord{}).value, 0x10007u);
  EXPECT_EQ(ask(VOX_ESC_GET_VIEW_CONTROLLERS, {}, VoxViewControllersReply{}).controllers, 0b1u);
  const auto names = ask(VOX_ESC_GET_VIEW_REGISTRY_NAMES, {}, VoxViewRegistryNamesReply{});
  EXPECT_STREQ(names.viewKey.data(), "VOXDriver0");
  EXPECT_EQ(names.flags, VoxViewRegistryNamesReply::kNamesValid);

  const auto feature = ask(VOX_ESC_GET_FEATURE_FLAG, Pack(std::array<uint32_t, 8>{32, 5}), VoxFeatureFlagRecord{});
  EXPECT_EQ(feature.feature, VoxFeatureFlag::kDriverModePruning);
  // The flag may be on or off, but it must be a plain 0 or 1.
  EXPECT_LE(feature.on, 1u);

  // The controller counts characters of eight pixels and lines, each from 0.
  const auto timing = ask(VOX_ESC_GET_CONTROLLER_TIMING, {}, VoxControllerTimingReply{});
  // In the 640x480 mode this gives 79 characters and 479 lines.
  EXPECT_EQ(timing.hDisplay, 640u / 8 - 1);
  EXPECT_EQ(timing.vDisplay, 480u - 1);
  // The totals include the blanking around the picture, so they must exceed the visible part.
  EXPECT_GT(timing.hTotal, timing.hDisplay);
  EXPECT_GT(timing.vTotal, timing.vDisplay);

  // A mode that the controller itself lists is fed to the search, so the test does not depend on
  // which mode comes first.
  const auto mode = ask(VOX_ESC_ENUM_CONTROLLER_MODE, Pack(std::array<uint32_t, 2>{0, 1}), VoxModeAnswer{});
  const auto refresh =
      ask(VOX_ESC_FIND_MODE, Pack(VoxFindModeRequest{36, 0, 1, mode.width, mode.height, 32}), VoxValueRecord{});
  EXPECT_NE(refresh.value, 0u);

  const auto edid = ask(VOX_ESC_GET_DISPLAY_EDID, {}, VoxDisplayEdidReply{});
  EXPECT_EQ(edid.length, 128u);
  // Every EDID base block is 128 bytes long and opens with this fixed pattern.
  EXPECT_THAT(std::span(edid.data).first(8), ::testing::ElementsAre(0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0));

  const auto info = ask(VOX_ESC_OVERLAY_GET_MODE_INFO, {}, VoxOverlayModeInfoReply{});
  EXPECT_EQ(info.mode.width, 640u);
  EXPECT_EQ(info.mode.height, 480u);
  EXPECT_NE(info.displayTypes, 0u);
  EXPECT_EQ(ask(VOX_ESC_GET_CONFLICTING_DISPLAYS, {}, VoxConflictingDisplaysReply{}).count, 0u);
}

// What the support query says is what the driver answers: an escape it does not name is refused unanswered.
TEST_F(Device, AnswersTheEscapesThatItSaysItSupports) {
  // Runs the same checks on both sides of the limit: at level 0 the OpenGL escapes are offered, at
  // level 3 they are not.
  for (const uint32_t level : {0u, 3u}) {
    SCOPED_TRACE(level);
    // The registry is part of config, so the value has to be in place before Start builds the
    // machine.
    config.registry[sim::View::KeyPathOf(0)]["Acceleration.Level"] = sim::RegistryValue::Dword(level);
    Start();
    const bool openGl = level < 3;
    const auto supported = [&](uint32_t escape) { return Escape(QUERYESCSUPPORT, Pack(escape)); };
    for (const int escape : {QUERYESCSUPPORT, ZRV_ESC_WINDOW_NOTIFY, ZRV_ESCAPE_PACKET}) {
      EXPECT_EQ(supported(escape), 1) << escape;
    }
    EXPECT_EQ(supported(OPENGL_CMD), openGl);
    EXPECT_EQ(supported(OPENGL_GETINFO), openGl);
    EXPECT_EQ(supported(0x1103), 0);

    // Zeroed first, so that a refused call leaves the version at 0 and a reply written in spite of
    // the refusal would show.
    GLDRVNAMERET name{};
    EXPECT_EQ(Escape(OPENGL_GETINFO, Pack(OPENGL_GETINFO_DRVNAME), &name, sizeof name), openGl ? 1 : 0);
    EXPECT_EQ(name.ulVersion, openGl ? 2u : 0u);
    EXPECT_EQ(Escape(0x1103, Pack(uint32_t{0})), 0);
    // The thread has to leave the machine before Start replaces it. Clearing the machine as well
    // makes the framework's own TearDown skip a second shutdown after the last round.
    TearDown();
    machine.reset();
  }
}

TEST_F(Device, GarbledEscapesStayInsideTheirBuffers) {
  Start();
  // Counting the seed up from 0 gives each buffer different bytes but the same ones in every run,
  // so a failure can be repeated.
  uint32_t seed = 0;
  // Some sizes fit records used elsewhere in these tests, such as 12, 48 and 2096, while 3 and 31
  // are a byte short of 4 and 32.
  for (size_t size : {0, 3, 12, 31, 48, 80, 1056, 2096}) {
    Bytes reply(size);
    for (uint32_t first : {0x400100, 0x400110, 0x400500, 0x600000, 0x600300, 0x6003F0, 0x600400}) {
      // Covers 16 consecutive function numbers from each start. Statuses are ignored, since random
      // bytes may be accepted or refused.
      for (uint32_t i = 0; i < 16; ++i) Packet(first + i, RandomBytes(size, ++seed), reply.data(), size);
    }
    for (uint32_t function = 0x10010; function < 0x10019; ++function) {
      Bytes command = RandomBytes(size + sizeof function, ++seed);
      // A real function number replaces the first random word, so that the garbage behind it is
      // tried on that function.
      std::memcpy(command.data(), &function, sizeof function);
      Escape(OPENGL_CMD, command, reply.data(), size);
    }
  }
  // After all the garbage the driver must still answer a plain query, with the mode unchanged.
  EXPECT_EQ(Primary().width, 640u);
}

TEST_F(Device, ReadsPixelsBottomUpInTheFormatAskedFor) {
  Start();
  const BlockReply screen = Primary();
  SubmissionRecord fill = Prepare(CreateClient(), FillPackets(screen, {0, 0, 640, 1}, 0x102030));
  ASSERT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, fill), KIF_STATUS_OK);
  // The pitch is in bytes, so it is added before the cast to pixels.
  reinterpret_cast<uint32_t*>(screen.cpuAddress.Get() + screen.pitch)[639] = 0x405060;

  // The driver writes only what the caller holds, which the host's heap is not.
  const std::span pixels(static_cast<uint8_t*>(LocalAlloc(LMEM_ZEROINIT, 7)), 7);
  // The surface word holds the pitch in units of 64 bytes from bit 22 up, and the address in units
  // of 1024 bytes below it. A pitch of 2560 is stored as 40.
  GlReadPixelsRecord request{.x = 639,
                             .width = 1,
                             .height = 2,
                             .flags = GlReadPixelsRecord::kBottomUp | GlReadPixelsRecord::kAsRgb,
                             .stride = 4,
                             .formatWord = 6 << 8,
                             .surfaceWord = screen.pitch / 64 << 22 | screen.gpuAddress >> 10};
  request.destination = request.header.SplitAddress(pixels.data());
  ASSERT_GT(Escape(OPENGL_CMD, Pack(request)), 0);
  EXPECT_THAT(pixels, testing::ElementsAre(0x40, 0x50, 0x60, 0, 0x10, 0x20, 0x30));

  // Column 639 is the last on the screen, so a read that starts at 640 lies wholly outside and is
  // refused.
  request.x = 640;
  EXPECT_LT(Escape(OPENGL_CMD, Pack(request)), 0);
  LocalFree(pixels.data());
}

TEST_F(Device, TheSecondViewHasItsOwnSurfaceInTheSameMemory) {
  config.adapter.monitors.push_back({sim::Output::kPanel});
  // Differs from the first view in both size and depth.
  config.secondMode = {800, 600, 16, 60};
  Start();
  SubmissionRecord fill = Prepare(CreateClient(), FillPackets(Primary(), {0, 0, 640, 480}, 0xFF));
  ASSERT_EQ(Update(ZRV_PKT_QBX_SUBMIT_BUFFER, fill), KIF_STATUS_OK);

  const sim::Image pictures[] = {machine->adapter().ScanOut(0), machine->adapter().ScanOut(1)};
  const auto isFilled = [](const sim::Image& image) { return image.At(0, 0) == 0xFF; };
  // Two filled pictures would mean that the views share a surface, and none that the fill reached
  // neither. Which output shows the first view is left open.
  EXPECT_EQ(std::ranges::count_if(pictures, isFilled), 1);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

// The third generation keeps its board configuration above the first 4096 registers.
TEST_F(Device, ARegisterAnywhereInTheApertureCanBeReadByPacket) {
  config.adapter.generation = sim::Generation::kG3;
  Start();
  // Pack copies the record before the call, so the same record can take the reply. The value is
  // handed back whatever the status is.
  const auto read = [&](uint32_t index, uint32_t& value) {
    RegisterReadRecord record{.index = index};
    const int status = Packet(ZRV_PKT_READ_REGISTERS, Pack(record), &record, sizeof record);
    value = record.value;
    return status;
  };
  // Takes the last of the first 4096 registers, one above them, and the last index that is
  // accepted.
  for (const uint32_t index : {0x0FFFu, 0x1006u, 0x3FFFu}) {
    uint32_t value = 0;
    EXPECT_EQ(read(index, value), kPacketOk) << sim::Hex(index);
    EXPECT_EQ(value, machine->adapter().chip().Read(index)) << sim::Hex(index);
  }
  uint32_t value = 0;
  EXPECT_EQ(read(0x4000, value), kPacketFailed);
  // Adding 1 to this index wraps to 0, so a range check done that way in 32 bits would let it
  // through.
  EXPECT_EQ(read(0xFFFFFFFF, value), kPacketFailed);
}

}  // namespace
}  // namespace zrv::test
