/*
 * Checks how a device is opened, how its escapes are sent, refused and repeated, and what becomes
 * of command buffers, waits, shared buffers and memory blocks when the kernel says no. The fixture
 * opens a device and its heap on the first display, then empties the record of escapes, so a test
 * counts its own traffic alone. Answer queues statuses for the next packets of one function; sent,
 * SentFunctions and Sent tell what went out. Once the queued statuses are used up, the simulated
 * kernel answers for itself.
 */
#include <gmock/gmock.h>

#include "common/boards.h"
#include "common/vox_escapes.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/device_heap.h"
#include "opengl/kernel/device/escape_interface.h"
#include "opengl/kernel/device/gl_escapes.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/drawable/surfaces.h"
#include "opengl/state/linear_block.h"
#include "opengl/state/memory_placement.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Device : public DriverTest {
 protected:
  void SetUp() override {
    Start();
    ASSERT_EQ(KifOpenDevice(kFirstDisplayName, device), KIF_STATUS_OK);
    ASSERT_EQ(KifOpenVideoMemoryHeap(device), KIF_STATUS_OK);
    sent.clear();
  }

  void TearDown() override {
    KifCloseVideoMemoryHeap(device);
    KifCloseDevice(device);
    DriverTest::TearDown();
  }

  // The 64 bytes only size the request. The returned record names the granted buffer and leaves
  // the rest at its defaults, and the acquisition is wiped from the record of escapes so that the
  // tests see just what submitting sends.
  SubmissionRecord AcquireEmptyBuffer() {
    SubmissionRecord buffer{.bytes = 64};
    EXPECT_EQ(KifAcquireCommandBuffer(device, buffer), KIF_STATUS_OK);
    sent.clear();
    return {.handle = buffer.grantedHandle};
  }

  KifDevice device;
};

TEST_F(Device, BadArgumentsAreRefusedWithoutAnEscape) {
  QbxClientInterface wrongSize{.size = 64};
  QbxClientInterface table;
  ContextUpdateRecord record;
  const HDC dc = device.firstDc;
  EXPECT_EQ(KifInstallEscapeInterface(dc, wrongSize, 0x11001), 0x1000u);
  // With a table of the right size the version decides: one below 0x11001 gives 0x40 and one above
  // gives 0x30, so the caller can tell the two cases apart.
  EXPECT_EQ(KifInstallEscapeInterface(dc, table, 0x11000), 0x40u);
  EXPECT_EQ(KifInstallEscapeInterface(dc, table, 0x11002), 0x30u);
  // The memory services run from 1 to 15, so 0 and 16 are the values just outside either end.
  EXPECT_EQ(KifEscapeMemoryService(dc, MemoryService{0}, &record, &record), 108u);
  EXPECT_EQ(KifEscapeMemoryService(dc, MemoryService{16}, &record, &record), 108u);
  EXPECT_EQ(KifEscapeRingService(dc, RingService{2}, &record), 2u);
  EXPECT_EQ(KifEscapeSubmitBuffer(dc, nullptr), 0x1000u);
  EXPECT_EQ(KifEscapeDestroyClient(dc, 0), 0x1000u);
  EXPECT_FALSE(KifSetLayerPalette(dc, {.plane = 1, .count = 257}));
  EXPECT_THAT(sent, IsEmpty());
}

TEST_F(Device, EachMemoryServiceSendsItsOwnPacketWithFixedSizes) {
  struct Row {
    uint32_t service, packet, payloadBytes, replyBytes;
  };
  // The packet cannot be worked out from the service number: 12 sends 0x60040D, while 13 and 14
  // send 0x60040B and 0x60040C. A reply size of 0 marks a service that returns nothing.
  constexpr Row kRows[] = {
      {1, 0x600400, 32, 32},  {2, 0x600401, 32, 0},   {3, 0x600402, 80, 144}, {4, 0x600403, 48, 0},
      {5, 0x600404, 48, 144}, {6, 0x600405, 48, 144}, {7, 0x600406, 48, 144}, {8, 0x600407, 48, 0},
      {9, 0x600408, 48, 0},   {10, 0x600409, 0, 272}, {11, 0x60040A, 44, 40}, {12, 0x60040D, 48, 0},
      {13, 0x60040B, 32, 32}, {14, 0x60040C, 32, 0},  {15, 0x60040E, 16, 84},
  };
  std::array<std::byte, 512> request{};
  std::array<std::byte, 512> reply{};
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.service);
    const MemoryServiceInfo* info = FindMemoryService(MemoryService{row.service});
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->replyBytes, row.replyBytes);
    sent.clear();
    Answer(row.packet, {KIF_STATUS_OK});
    EXPECT_EQ(KifEscapeMemoryService(device.firstDc, MemoryService{row.service}, request.data(), reply.data()),
              KIF_STATUS_OK);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].function, row.packet);
    EXPECT_EQ(sent[0].payload.size(), row.payloadBytes);
  }
}

TEST_F(Device, ADriverOfAnotherVersionLeavesTheTableEmpty) {
  // Starts from the open device's table, so the null entry below shows that the refused call
  // clears what was there.
  QbxClientInterface table = device.qbx;
  Answer(ZRV_PKT_QBX_CHECK_VERSION, {KIF_STATUS_CLIENT_TOO_OLD});
  EXPECT_EQ(KifInstallEscapeInterface(device.firstDc, table, KIF_INTERFACE_VERSION), KIF_STATUS_CLIENT_TOO_OLD);
  EXPECT_EQ(table.SubmitBuffer, nullptr);
  EXPECT_THAT(SentFunctions(), ElementsAre(0x600001, 0x600002, 0x600001, 0x600300));
}

TEST_F(Device, AnEscapeThatFailsIsRepeatedOnceOnNewDeviceContexts) {
  QbxCapsRecord caps;
  // Fail lets the first number of calls through and then fails the second number of them: here the
  // very next escape fails and its repeat succeeds.
  machine().faults().Fail(sim::Service::kEscape, 0, 1);
  EXPECT_EQ(KifQueryDeviceCaps(device, caps), KIF_STATUS_OK);
  EXPECT_EQ(caps.flags, device.caps.flags);

  machine().faults().Fail(sim::Service::kEscape, 0, sim::FaultInjector::kForever);
  EXPECT_EQ(KifWaitUntilPassed(device, 1000), ZRV_STATUS_DEVICE_LOST);
  // Heal ends the fault and returns how many calls it hit: the first try and a single repeat,
  // after which the device is reported lost.
  EXPECT_EQ(machine().faults().Heal(sim::Service::kEscape), 2u);
}

TEST_F(Device, ASubmissionForAForgottenWindowNamesTheWindowAndIsSentAgain) {
  const HWND window = OpenWindow({0, 0, 10, 10});
  ASSERT_EQ(KifBindWindow(device, window), KIF_STATUS_OK);
  SubmissionRecord record = AcquireEmptyBuffer();

  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_WINDOW_CHANGED});
  EXPECT_EQ(KifSubmitCommandBuffer(device, record), KIF_STATUS_OK);
  // The refused submission is followed by two more escapes, the second of which carries the
  // window's handle, and then by the same submission, which succeeds because a single refusal was
  // queued.
  EXPECT_THAT(SentFunctions(), ElementsAre(0x600303, 0x60030E, 0x1102, 0x600303));
  EXPECT_THAT(Sent<uint32_t>(0x1102), ElementsAre(HandleToULong(window)));
}

TEST_F(Device, ARefusedBufferIsHandedBack) {
  SubmissionRecord record = AcquireEmptyBuffer();
  // Set so that the zero flags of the release below show that the submission's flags are not
  // carried over.
  record.flags = SubmissionRecord::kFreeAfterTimestamp;
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_REFUSED});
  EXPECT_EQ(KifSubmitCommandBuffer(device, record), KIF_STATUS_REFUSED);

  const auto releases = Sent<SubmissionRecord>(ZRV_PKT_QBX_RELEASE_BUFFER);
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(releases[0].handle, record.handle);
  EXPECT_EQ(releases[0].flags, 0u);
}

TEST_F(Device, AWaitAsksOnlyForTimestampsThatAreNotKnownToBePassed) {
  device.lastCompleted = 7;
  EXPECT_EQ(KifWaitUntilPassed(device, 6), KIF_STATUS_OK);
  EXPECT_THAT(sent, IsEmpty());

  // Neither NOT_YET nor TIMEOUT ends the wait; the third answer does, and 9 is then remembered so
  // that a later wait for an earlier timestamp needs no escape.
  Answer(ZRV_PKT_QBX_WAIT_TIMESTAMP_ALT, {KIF_STATUS_NOT_YET, KIF_STATUS_TIMEOUT, KIF_STATUS_OK});
  EXPECT_EQ(KifWaitUntilPassed(device, 9), KIF_STATUS_OK);
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(device.lastCompleted, 9u);
}

TEST_F(Device, AnOpenThatFailsAtAnyEscapeLeavesNothingBehind) {
  for (uint64_t successes = 0;; ++successes) {
    // Each round lets one more escape through before the fault, so the failure moves along the
    // whole opening until an open runs to its end without meeting it.
    machine().faults().Fail(sim::Service::kEscape, successes);
    KifDevice other;
    const bool opened = KifOpenDevice(kFirstDisplayName, other) == KIF_STATUS_OK;
    EXPECT_EQ(other.IsOpen(), opened);
    // Healed before the close, so that closing is not failed as well. The close runs after a
    // failed open too and must then cope with a device that is not open.
    const bool failed = machine().faults().Heal(sim::Service::kEscape) != 0;
    KifCloseDevice(other);
    if (!failed) break;
  }
}

TEST_F(Device, PooledBuffersAreFiveAndAreNeverExecuted) {
  KifDevice pooled;
  ASSERT_EQ(KifOpenDevice(kFirstDisplayName, pooled, true), KIF_STATUS_OK);
  sent.clear();

  SubmissionRecord buffer;
  // Assigning inside the call resets the record for each request; after the loop it holds the
  // fifth grant. The sixth request is refused though it asks for 16 bytes, so the limit is on the
  // number of buffers.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(KifAcquireCommandBuffer(pooled, buffer = {.bytes = 0x20000}), KIF_STATUS_OK);
  SubmissionRecord sixth{.bytes = 16};
  EXPECT_EQ(KifAcquireCommandBuffer(pooled, sixth), KIF_STATUS_RETRY);

  SubmissionRecord record{.handle = buffer.grantedHandle, .bytes = 16};
  EXPECT_EQ(KifSubmitCommandBuffer(pooled, record), KIF_STATUS_OK);
  EXPECT_EQ(KifAcquireCommandBuffer(pooled, sixth), KIF_STATUS_OK);
  EXPECT_EQ(sixth.grantedHandle, buffer.grantedHandle);
  EXPECT_THAT(sent, IsEmpty());

  KifCloseDevice(pooled);
  EXPECT_EQ(Sent<SubmissionRecord>(ZRV_PKT_QBX_RELEASE_BUFFER).size(), 5u);
}

TEST_F(Device, TheAdapterIsDescribedFromTheBoardTable) {
  KifAdapterInfo info;
  ASSERT_TRUE(KifQueryAdapterInfo(device.firstDc, info));
  EXPECT_EQ(info.boardId, device_id::kVireo5200);
  EXPECT_EQ(info.generation, 1);
  EXPECT_FALSE(info.hasSecondController);
  EXPECT_FALSE(info.clone);
  EXPECT_GE(info.memorySize, device.heap.localBytes);
  EXPECT_EQ(KifGetChipFamily(device_id::kQvl5800), Family::k50);
}

TEST_F(Device, TheDisplayConfigurationComesFromTheControllersOfEachDisplaysView) {
  EXPECT_EQ(KifQueryDisplayConfiguration(), MonitorConfiguration::kSingle);
  // The size of a complete query, compared below to show that a failed view neither ends the walk
  // early nor is asked about twice.
  const size_t asked = sent.size();
  EXPECT_THAT(SentFunctions(), Each(VOX_ESC_GET_VIEW_CONTROLLERS));

  // A display whose view cannot be read adds no controller.
  sent.clear();
  Answer(VOX_ESC_GET_VIEW_CONTROLLERS, {KIF_STATUS_FAILED, KIF_STATUS_FAILED});
  EXPECT_EQ(KifQueryDisplayConfiguration(), MonitorConfiguration::kUnknown);
  EXPECT_EQ(sent.size(), asked);
}

TEST_F(Device, TheSharedBuffersFollowTheWindowThatIsGiven) {
  EXPECT_FALSE(KifUpdateSharedBuffers(device.firstDc, nullptr));
  EXPECT_THAT(sent, IsEmpty());

  const WindowPlacementRecord placement{.x = 40, .y = 30, .width = 100, .height = 80};
  EXPECT_FALSE(KifUpdateSharedBuffers(device.firstDc, &placement));  // None yet.
  SharedBuffersReply blocks;
  ASSERT_TRUE(KifCreateSharedBuffers(device.firstDc, blocks));
  sent.clear();
  EXPECT_TRUE(KifUpdateSharedBuffers(device.firstDc, &placement));
  const auto updates = Sent<WindowPlacementRecord>(ZRV_PKT_UPDATE_SHARED_BUFFERS);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].size, 32u);
  EXPECT_EQ(updates[0].width, 100);
  EXPECT_TRUE(KifReleaseSharedBuffers(device.firstDc));
}

TEST_F(Device, AWindowLiesOnTheMonitorAtTheScreensOrigin) {
  const std::optional<POINT> origin = KifGetWindowMonitorOrigin(OpenWindow({40, 30, 140, 110}));
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(origin->x, 0);
  EXPECT_EQ(origin->y, 0);
  EXPECT_FALSE(KifGetWindowMonitorOrigin(nullptr).has_value());

  DISPLAY_DEVICEA display{.cb = sizeof display};
  ASSERT_TRUE(KifEnumDisplayDevices(nullptr, 0, &display, 0));
  EXPECT_NE(display.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE, 0u);
}

TEST_F(Device, ATemporarySurfaceMovesToAgpMemoryWhenLocalMemoryIsFull) {
  FillLocalMemory();
  sent.clear();
  // A width of 33 is padded to a pitch of 64 pixels, and four 32-bit floats make 16 bytes a pixel:
  // 1024 bytes a row.
  TemporarySurface surface{{.width = 33, .height = 2, .format = kSurfaceArgb32Float}};
  ASSERT_TRUE(KifAllocTemporarySurface(device, surface));

  const auto requests = Sent<BlockAllocRequest>(PacketOf(MemoryService::kAllocateBlock));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].flags, 33u);
  EXPECT_EQ(requests[1].flags, 46u);
  EXPECT_EQ(surface.pitchPixels, 64);
  EXPECT_EQ(surface.pitchBytes, 64 * 16);
  EXPECT_TRUE(KifFreeTemporarySurface(device, surface));

  surface.format = kSurfaceUnknown;
  EXPECT_FALSE(KifAllocTemporarySurface(device, surface));
}

TEST_F(Device, ASharedBlockThatAgpMemoryCannotHoldIsRecordedAsLocal) {
  // One refusal is queued, so the second request, with other flags, is granted. The block's
  // placement must then follow the memory it really got, not the one asked for.
  Answer(PacketOf(MemoryService::kAllocateBlock), {KIF_STATUS_NO_AGP_MEMORY});
  LinearBlock block{.size = 4096, .placement = Placement::kAgp};
  ASSERT_TRUE(KifAllocSharedPoolBlock(device, block));
  EXPECT_EQ(block.placement, Placement::kLocal);

  const auto requests = Sent<BlockAllocRequest>(PacketOf(MemoryService::kAllocateBlock));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].flags, 0x726u);
  EXPECT_EQ(requests[1].flags, 0x10721u);
}

}  // namespace
}  // namespace zrv::test
