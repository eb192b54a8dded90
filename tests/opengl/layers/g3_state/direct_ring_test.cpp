// The third generation's direct-ring submission, run by the simulated card.
#include <gmock/gmock.h>

#include <functional>

#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/layers/g3/state/attach.h"
#include "opengl/state/device.h"
#include "opengl/state/drawable_layer.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Each;
using ::testing::ElementsAre;

// The whole buffer that SubmitWithClips sends: kNop followed by kMarker. The tests look for this
// pair in `executed` to see how often the card ran the buffer.
constexpr uint32_t kNop = 0xC0001000;
constexpr uint32_t kMarker = 0x5EED;
// 1440 in both 13-bit fields of a corner word: 1440 is 0x5A0, and 1440 << 13 is 0xB40000.
constexpr uint32_t kCornerBias = 0xB405A0;

// The tests hand a two-word buffer to the ring under a chosen clip list and then look at three
// things: the buffers that the card ran, the registers it was left with, and the ring's fences in
// the lock page. SetUp stops the test when the device has no direct ring.
class G3DirectRing : public DriverTest {
 protected:
  G3DirectRing() { config.adapter.generation = sim::Generation::kG3; }

  void SetUp() override {
    Start();
    context = &CreateContext();
    device = &*context->device;
    ASSERT_TRUE(device->ring.available);
  }

  // Submits a small buffer through the layer's ring writer, with the window's clip list replaced by `rects`
  // (no clipping when null).
  // The flags are those of every submission that goes through the ring.
  QbxStatus SubmitWithClips(const std::vector<ClipRectangle>* rects) {
    // The writer below is a lambda without captures, so the rectangles reach it through a static
    // pointer that is set anew for each submission.
    static const std::vector<ClipRectangle>* current;
    current = rects;
    device->ring.DirectRingWriter = [](KifDevice& self, DirectRingRequest& request) {
      // A count of -1 means no clipping, while 0 is a window with an empty list; the two take
      // different ways through the writer.
      self.ring.clipCount = current ? static_cast<int32_t>(current->size()) : -1;
      self.ring.clipRects = current ? current->data() : nullptr;
      // The rectangles are on the screen, and the writer makes them relative to this origin: a
      // left edge of 10 becomes column 0 and a top edge of 20 becomes row 0.
      request.originX = 10;
      request.originY = 20;
      return G3MemoryBlitCallback(self, request);
    };
    SubmissionRecord record{.bytes = 4096};
    EXPECT_EQ(KifAcquireCommandBuffer(*device, record), KIF_STATUS_OK);
    uint32_t* words = record.cpuAddress.Get();
    words[0] = kNop;
    words[1] = kMarker;
    // The buffer was acquired with 4096 bytes, but only its two words are submitted.
    record.bytes = 8;
    record.flags =
        SubmissionRecord::kKeepBuffer | SubmissionRecord::kStampWhenCompleted | SubmissionRecord::kStampWhenRead;
    const QbxStatus status = KifSubmitDirect(*device, record);
    submitted = record.timestamp;
    // Drained so that the card has finished before a test looks at its registers. A refused
    // submission put nothing into the ring to wait for.
    if (status == KIF_STATUS_OK) {
      EXPECT_EQ(KifDrainDirectRing(*device), KIF_STATUS_OK);
    }
    return status;
  }

  uint32_t CardRegister(uint32_t index) { return machine().adapter().chip().Stored(index); }
  std::vector<uint32_t> ClipSlots() {
    std::vector<uint32_t> slots;
    // Eight registers hold four rectangles, the top left corner of each at an even index and its
    // bottom right at the next.
    for (uint32_t index = 0x10EC; index < 0x10F4; ++index) slots.push_back(CardRegister(index));
    return slots;
  }

  GlContext* context = nullptr;
  KifDevice* device = nullptr;
  Timestamp submitted = 0;
};

TEST_F(G3DirectRing, TheBufferRunsOnceForEveryFourClipRectangles) {
  // Less the origin of (10, 20), rectangle i runs from (i, 2i) up to but not including (40 + i, 40
  // + i); its last pixel is therefore (39 + i, 39 + i).
  const auto rect = [](int32_t i) { return ClipRectangle{10 + i, 20 + 2 * i, 50 + i, 60 + i}; };
  // The number of runs is the count divided by four and rounded up: nine rectangles take groups of
  // four, four and one.
  for (const auto& [count, runs] : {std::pair{1, 1}, {4, 1}, {5, 2}, {9, 3}}) {
    SCOPED_TRACE(count);
    std::vector<ClipRectangle> rects;
    for (int32_t i = 0; i < count; ++i) rects.push_back(rect(i));
    executed.clear();
    ASSERT_EQ(SubmitWithClips(&rects), KIF_STATUS_OK);
    EXPECT_EQ(executed.size(), size_t(runs));
    EXPECT_THAT(executed, Each(ElementsAre(kNop, kMarker)));
    // The last group repeats its last rectangle in the slots that it does not fill.
    const int32_t last = count - 1;
    // With five rectangles the last is number 4, whose corner is 4 | 8 << 13 before the bias is
    // added.
    const uint32_t topLeft = (uint32_t(last) | uint32_t(2 * last) << 13) + kCornerBias;
    const uint32_t bottomRight = (uint32_t(39 + last) | uint32_t(39 + last) << 13) + kCornerBias;
    const std::vector<uint32_t> slots = ClipSlots();
    EXPECT_EQ(slots[6], topLeft);
    EXPECT_EQ(slots[7], bottomRight);
    // A last group that is not full also repeats the rectangle in its third slot, which is at
    // index 4. A full group has a rectangle of its own there.
    if (count % 4 != 0) {
      EXPECT_EQ(slots[4], topLeft);
    }
    EXPECT_EQ(CardRegister(0x10F4), 0xFFFFu) << "The clip reset closes the sequence";
  }
}

// An empty list does not drop the buffer. It runs once, and each corner is the bias alone, which
// is the point (0, 0).
TEST_F(G3DirectRing, AWindowWithoutRectanglesRunsTheBufferOnceThroughTheZeroRectangle) {
  const std::vector<ClipRectangle> none;
  ASSERT_EQ(SubmitWithClips(&none), KIF_STATUS_OK);
  EXPECT_THAT(executed, ElementsAre(ElementsAre(kNop, kMarker)));
  EXPECT_THAT(ClipSlots(), Each(kCornerBias));
}

TEST_F(G3DirectRing, CornersOutsideTheWindowAreClampedToIt) {
  // Less the origin, the corners are (-10, -20) and (8989, 8979). The first is raised to zero and
  // the second lowered to 8191, the largest value of 13 bits; the one rectangle then fills all
  // four slots.
  const std::vector<ClipRectangle> rects{{0, 0, 9000, 9000}};
  ASSERT_EQ(SubmitWithClips(&rects), KIF_STATUS_OK);
  const uint32_t farCorner = (0x1FFFu | 0x1FFFu << 13) + kCornerBias;
  EXPECT_THAT(ClipSlots(), ElementsAre(kCornerBias, farCorner, kCornerBias, farCorner, kCornerBias, farCorner,
                                       kCornerBias, farCorner));
}

// Fences rise by one with each submission. After the drain, the lock page, both registers and both
// of the ring's timestamps agree on the newest one, and the write offset stands on the ring's
// alignment.
TEST_F(G3DirectRing, EachSubmissionTakesTheNextFenceAndTheEngineStoresIt) {
  ASSERT_EQ(SubmitWithClips(nullptr), KIF_STATUS_OK);
  EXPECT_THAT(executed, ElementsAre(ElementsAre(kNop, kMarker)));
  const Timestamp first = submitted;
  ASSERT_EQ(SubmitWithClips(nullptr), KIF_STATUS_OK);
  EXPECT_EQ(submitted, first + 1);
  EXPECT_EQ(device->ring.lockPage->lastTimestamp, submitted);
  EXPECT_EQ(CardRegister(0x57A), uint32_t(submitted));
  EXPECT_EQ(CardRegister(0x578), uint32_t(submitted));
  EXPECT_EQ(device->ring.CompletedTimestamp(), submitted);
  EXPECT_EQ(device->ring.ReadTimestamp(), submitted);
  EXPECT_EQ(device->ring.lockPage->writeOffset & device->ring.alignmentMask, 0u);
}

TEST_F(G3DirectRing, ASubmissionThatCannotHaveRingSpaceWritesNothingAndFails) {
  // A submission that succeeds comes first, so the offset and the fence compared below are those
  // of a ring in use.
  ASSERT_EQ(SubmitWithClips(nullptr), KIF_STATUS_OK);
  // More rectangles than the whole ring has room for.
  const std::vector<ClipRectangle> rects(device->ring.dwords / 7, ClipRectangle{0, 0, 8, 8});
  ASSERT_FALSE(rects.empty());
  const uint32_t writeOffset = device->ring.lockPage->writeOffset;
  const Timestamp last = device->ring.lockPage->lastTimestamp;
  executed.clear();
  EXPECT_NE(SubmitWithClips(&rects), KIF_STATUS_OK);
  EXPECT_EQ(device->ring.lockPage->writeOffset, writeOffset);
  EXPECT_EQ(device->ring.lockPage->lastTimestamp, last);
  EXPECT_TRUE(executed.empty());
}

// The flush goes through the drawable's own device, without a context's command buffer.
// G3InitDrawable has to come first and Release last; the fatal check in between keeps the final
// call from going through a null pointer.
TEST_F(G3DirectRing, TheDrawableFlushesItsDepthCacheOnTheCard) {
  Drawable& drawable = *context->drawable;
  G3InitDrawable(drawable);
  ASSERT_NE(drawable.layer->Release, nullptr);

  DrawableBuffer depth;
  // The address is the only field given to the buffer, and it must arrive unchanged in register
  // 0x13C8.
  depth.gpuAddress = 0x123400;
  ASSERT_TRUE(G3SubmitDepthCacheFlush(drawable, depth));
  EXPECT_EQ(KifDrainDirectRing(*drawable.device), KIF_STATUS_OK);
  EXPECT_EQ(machine().adapter().chip().Stored(0x13C8), 0x123400u);
  EXPECT_EQ(machine().adapter().chip().Stored(0x13C6), 3u);
  drawable.layer->Release(drawable);
}

}  // namespace
}  // namespace zrv::test
