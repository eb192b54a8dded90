// What the layer writes into the direct ring to run a command buffer: once unclipped, once for each rectangle of the
// window, or in groups of three clip rectangles; then the timestamps.
#include <algorithm>
#include <vector>

#include "common/qbx_ring.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/layers/g2/surface/ring_blit.h"
#include "opengl/state/device.h"
#include "tests/opengl/layers/g2_state/g2_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr uint32_t kFiller = 0x80000000;

class RingBlit : public G2Test {
 protected:
  void SetUp() override {
    G2Test::SetUp();
    ASSERT_TRUE(ctx->device->ring.available);
    ctx->device->ring.DirectRingWriter = G2MemoryBlitCallback;
    Submit(0);  // Takes the ring and the window's clip list, which the tests then replace.
  }

  // The ring's words that one submission of four filler words added, up to the first filler after the timestamps.
  Words Submit(uint32_t flags) {
    DirectRing& ring = ctx->device->ring;
    SubmissionRecord record{.bytes = 4096};
    EXPECT_EQ(KifAcquireCommandBuffer(*ctx->device, record), KIF_STATUS_OK);
    std::fill_n(record.cpuAddress.Get(), 4, kFiller);
    record.bytes = 16;
    record.flags = flags;
    record.originX = 100;
    record.originY = 50;
    gpuAddress = record.gpuAddress;
    const uint32_t start = ring.lockPage->writeOffset;
    const Timestamp before = ring.lockPage->lastTimestamp;
    status = KifSubmitDirect(*ctx->device, record);
    if (status != KIF_STATUS_OK) return {};
    EXPECT_EQ(Timestamp{record.timestamp}, before + 1);
    EXPECT_EQ(ring.lockPage->lastTimestamp, before + 1);
    const uint32_t end = ring.lockPage->writeOffset;
    EXPECT_EQ(end & ring.alignmentMask, 0u);
    Words words(ring.base + (end > start ? start : 0), ring.base + end);
    while (!words.empty() && words.back() == kFiller) words.pop_back();
    return words;
  }

  void UseClipLists(std::vector<ClipRectangle> first, std::vector<ClipRectangle> second) {
    firstList = std::move(first);
    secondList = std::move(second);
    DirectRing& ring = ctx->device->ring;
    ring.clipCount = static_cast<int32_t>(firstList.size());
    ring.clipRects = firstList.data();
    ring.secondClipCount = static_cast<uint32_t>(secondList.size());
    ring.secondClipRects = secondList.data();
  }

  Words Run() const { return {0x101CE, gpuAddress, 4}; }
  static Words Closing(Timestamp timestamp) {
    return {0x1057A, static_cast<uint32_t>(timestamp), 0, 0x9BC, 0, 0xC0011E00, 0, 0x1FFF1FFF};
  }
  static Words Joined(std::initializer_list<Words> parts) {
    Words all;
    for (const Words& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  uint32_t gpuAddress = 0;
  QbxStatus status = KIF_STATUS_OK;
  std::vector<ClipRectangle> firstList, secondList;
};

const std::vector<uint32_t> kSetUp{0x5C5, 15, 0x57D, 0, 0x5C8, 0x40000};

TEST_F(RingBlit, WithoutAClipListTheBufferRunsOnceOverTheWholeScreen) {
  ctx->device->ring.clipCount = -1;
  const Timestamp next = ctx->device->ring.lockPage->lastTimestamp + 1;
  const Words words = Submit(0);
  EXPECT_THAT(words, ElementsAreArray(Joined({{0x9BC, 0, 0xC0011E00, 0, 0x1FFF1FFF}, kSetUp, Run(), Closing(next)})));
}

TEST_F(RingBlit, EachRectangleOfTheWindowScissorsOneRunInWindowCoordinates) {
  UseClipLists({{100, 50, 140, 70}, {90, 60, 200, 61}}, {});
  const Timestamp next = ctx->device->ring.lockPage->lastTimestamp + 1;
  // The second rectangle starts left of the window, so its corner is clamped at 0.
  const Words first{0xC0011E00, 0, 19 << 16 | 39, 0x10736, 0, 19 << 16 | 39};
  const Words second{0xC0011E00, 10 << 16, 0 << 16 | 109, 0x10736, 10 << 16, 0 << 16 | 109};
  const Words words = Submit(0);
  EXPECT_THAT(words, ElementsAreArray(Joined({first, Run(), second, Run(), Closing(next)})));
}

TEST_F(RingBlit, TheSecondListClipsInGroupsOfThreeAndALastOneAlone) {
  UseClipLists({{100, 50, 164, 114}, {100, 50, 101, 51}},
               {{100, 50, 101, 51}, {101, 50, 102, 51}, {102, 50, 103, 51}, {103, 50, 104, 51}});
  const Timestamp next = ctx->device->ring.lockPage->lastTimestamp + 1;
  const Words group{0x10736, 0, 0, 0x10738, 1, 0, 0x1073A, 2, 0};
  const Words last{0x9BC, 0x10000000, 0x10736, 3, 0};
  const Words words = Submit(0x2000000);
  EXPECT_THAT(words, ElementsAreArray(Joined({{0x9BC, 0x76000000}, kSetUp, group, Run(), last, Run(), Closing(next)})));

  // Two rectangles make a group whose third repeats the second.
  UseClipLists({{100, 50, 164, 114}, {100, 50, 101, 51}}, {{100, 50, 101, 51}, {101, 50, 102, 51}});
  const Words pair{0x10736, 0, 0, 0x10738, 1, 0, 0x1073A, 1, 0};
  const Words two = Submit(0x2000000);
  EXPECT_TRUE(std::ranges::search(two, Joined({pair, Run()})).size() > 0);
  EXPECT_EQ(std::ranges::count(two, 0x101CEu), 1);
}

TEST_F(RingBlit, AReadStampWaitsForTheEngineAndFollowsTheCompletedOne) {
  ctx->device->ring.clipCount = -1;
  const Words words = Submit(0x1000);
  const Timestamp next = ctx->device->ring.lockPage->lastTimestamp;
  const auto low = static_cast<uint32_t>(next);
  EXPECT_TRUE(std::ranges::search(words, Words{0x1057A, low, 0, 0xC0002600, 0, 0x10578, low, 0}).size() > 0);
}

// A request that can never fit is refused, so that the submission goes to the display driver instead.
TEST_F(RingBlit, WithoutRoomInTheRingTheRequestIsRefusedAndTheRingLeftAlone) {
  DirectRing& ring = ctx->device->ring;
  UseClipLists(std::vector<ClipRectangle>(ring.dwords / 9 + 1, ClipRectangle{100, 50, 101, 51}), {});
  const uint32_t offset = ring.lockPage->writeOffset;
  EXPECT_THAT(Submit(0), ElementsAre());
  EXPECT_NE(status, KIF_STATUS_OK);
  EXPECT_EQ(ring.lockPage->writeOffset, offset);
}

}  // namespace
}  // namespace zrv::test
