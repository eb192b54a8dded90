/*
 * Drives the driver's command buffers from the inside: a test writes packets at the context's
 * cursor, flushes, and compares what the simulated card ran with what was written. The base
 * fixture keeps two records, executed for the buffers that the card ran and sent for the requests
 * that reached the driver, and tests clear them between phases. Answer replaces the driver's next
 * replies, and AlwaysAnswer does so until StopAnswering, which forces losses, retries and
 * refusals. DirectRingTest reuses the fixture but writes the ring itself, from a callback that
 * runs inside a submission.
 */
#include <gmock/gmock.h>
#include <ioaccess.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "opengl/base/current_context.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/device.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/fence.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/buffer_access.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/device.h"
#include "opengl/state/feature_state.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/layer_query_slots.h"
#include "opengl/state/layer_validation_slots.h"
#include "opengl/state/surface_selection.h"
#include "platform/win32/win32.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kNop = 0xC0001000;
constexpr uint32_t kFiller = 0x80000000;
constexpr uint32_t kStateMarker = 0x57A7E;

// Two words, the second of them free for the marker: the card passes over the packet, yet the
// marker can be found in what it ran. Room is not checked, so the caller has to leave some.
void WriteMarker(GlContext& ctx, uint32_t marker) {
  *ctx.cursor->CommandWritePointer++ = kNop;
  *ctx.cursor->CommandWritePointer++ = marker;
}

class CommandBuffer : public DriverTest {
 protected:
  void SetUp() override {
    config.sse2 = true;  // Which brings copy mode.
    Start();
  }

  // A context whose layer's whole state is one marked packet.
  GlContext& CreateDrawingContext() {
    GlContext& ctx = CreateContext();
    ctx.layerValidation->EmitFullState = [](GlContext& self) { WriteMarker(self, kStateMarker); };
    ctx.commands->DrawSurfaceValid = true;
    // This flush opens a new buffer that begins with the state hook just installed. What it sends
    // belongs to the preparation, so both records are cleared after it.
    KifFlushCommandBuffer(ctx);
    sent.clear();
    executed.clear();
    return ctx;
  }

  // Waits for the card as well, so executed is complete on return. The marker tells one draw from
  // another.
  void Draw(GlContext& ctx, uint32_t marker) {
    WriteMarker(ctx, marker);
    KifFlushCommandBuffer(ctx);
    KifWaitForLastSubmission(ctx);
  }

  // The six words of a sound buffer: the state packet, the drawing's packet and the closing packet
  // that the flush adds.
  static auto BufferWith(uint32_t marker) { return ElementsAre(kNop, kStateMarker, kNop, marker, kNop, 0); }

  // What the card ran of the context's buffers, and the submissions of the first buffer submitted. A display change
  // also runs copies of the drawable's back buffer, each in a buffer of its own.
  std::vector<std::vector<uint32_t>> ContextBuffers() const {
    std::vector<std::vector<uint32_t>> buffers;
    // A context's buffer starts with its state packet, so its first word is kNop, which tells it
    // from the copies.
    std::ranges::copy_if(executed, std::back_inserter(buffers),
                         [](const auto& words) { return !words.empty() && words[0] == kNop; });
    return buffers;
  }
  std::vector<SubmissionRecord> SubmissionsOfFirstBuffer() const {
    std::vector<SubmissionRecord> submissions = Submissions();
    if (submissions.empty()) return submissions;
    // The predicate reads element 0 while the vector is being compacted. That works because this
    // element equals itself, so it is kept and not moved.
    std::erase_if(submissions, [&](const SubmissionRecord& r) { return r.handle != submissions[0].handle; });
    return submissions;
  }
};

TEST_F(CommandBuffer, TheCardRunsStateDrawingAndTheClosingPacketInEitherCopyMode) {
  GlContext& ctx = CreateDrawingContext();
  ASSERT_TRUE(ctx.commands->ShadowActive);
  ctx.commands->PreferDirectWrites = true;
  for (uint32_t round = 1; round <= 6; ++round) {
    Draw(ctx, round);
    // The wish for direct writes is not followed at once: the shadow copy is still active after
    // rounds 1 to 3 and gone after rounds 4 to 6. The card has to receive the same words on both
    // sides of the change.
    EXPECT_EQ(ctx.commands->ShadowActive, round <= 3) << round;
    ASSERT_EQ(executed.size(), round);
    EXPECT_THAT(executed.back(), BufferWith(round));
  }
}

TEST_F(CommandBuffer, ABufferCanBeFilledToItsLimit) {
  GlContext& ctx = CreateDrawingContext();
  std::fill(ctx.cursor->CommandWritePointer, ctx.cursor->CommandBufferLimit, kFiller);
  // With the cursor at its limit, the flush still has packets of its own to add, here those of the
  // occlusion query. The limit therefore has to lie far enough before the buffer's end to hold
  // them.
  ctx.cursor->CommandWritePointer = ctx.cursor->CommandBufferLimit;
  ctx.features->occlusionTestActive = true;
  ctx.layerQueries->CollectOcclusionTest = [](GlContext& self) { WriteMarker(self, 9); };
  KifFlushCommandBuffer(ctx);
  KifWaitForLastSubmission(ctx);
  ASSERT_EQ(executed.size(), 1u);
  // 0x4000 words are 64 KB, and the query's marker is the very last of them.
  EXPECT_EQ(executed[0].size(), 0x4000u);
  EXPECT_EQ(executed[0].back(), 9u);
}

TEST_F(CommandBuffer, AFlushWithNothingDrawnSubmitsNothingAndKeepsTheTimestamp) {
  GlContext& ctx = CreateDrawingContext();
  Draw(ctx, 1);
  const Timestamp last = ctx.commands->LastSubmitTimestamp;
  sent.clear();
  // The buffer holds its state packet but no drawing. It is kept as it is, so the next draw finds
  // the state in it once and not twice.
  KifFlushCommandBuffer(ctx);
  EXPECT_THAT(Submissions(), IsEmpty());
  EXPECT_EQ(ctx.commands->LastSubmitTimestamp, last);
  Draw(ctx, 2);
  EXPECT_THAT(executed.back(), BufferWith(2));
}

TEST_F(CommandBuffer, DrawingForAMissingSurfaceOrMarkedForDiscardIsRetiredUnexecuted) {
  GlContext& ctx = CreateDrawingContext();
  // Nothing resets either flag between the draws, yet the third one runs, so each of them costs a
  // single buffer.
  ctx.commands->BufferSurfaceValid = false;
  Draw(ctx, 1);
  ctx.commands->DiscardNextSubmit = true;
  Draw(ctx, 2);
  Draw(ctx, 3);
  EXPECT_THAT(executed, ElementsAre(BufferWith(3)));
}

TEST_F(CommandBuffer, ThePrimitiveBudgetFollowsTheRoomBehindTheState) {
  GlContext& ctx = CreateDrawingContext();
  // The hook is a lambda without captures, so the figure reaches it through a static.
  static ptrdiff_t room;
  ctx.layerValidation->EmitFullState = [](GlContext& self) {
    self.cursor->CommandWritePointer = self.cursor->CommandBufferLimit - room;
  };
  // The first row fits 2 * (1000 - 64) = 1872. With 64 words left nothing remains, and with 10 the
  // budget has to stop at 0 instead of wrapping around.
  for (const auto& [freeDwords, budget] : {std::pair{1000, 1872u}, {64, 0u}, {10, 0u}}) {
    room = freeDwords;
    KifFlushCommandBuffer(ctx);
    EXPECT_EQ(ctx.commands->PrimitiveBudget, budget);
  }
}

// Each answer comes once with a display change that the drawable has not followed, whose surfaces the buffer's
// commands no longer name, and once with a drawable that the repair leaves as it was.
TEST_F(CommandBuffer, ALostSurfaceRetiresABufferForReplacedSurfacesAndResubmitsASoundOne) {
  GlContext& ctx = CreateDrawingContext();
  // Each reply stands beside the flags that the second submission has to carry; a window that
  // merely moved needs none.
  const std::pair<QbxStatus, uint32_t> cases[] = {{KIF_STATUS_FAILED, 0x400000},
                                                  {KIF_STATUS_SURFACE_LOST, 0x400000},
                                                  {ZRV_STATUS_DEVICE_LOST, 0x400000},
                                                  {KIF_STATUS_WINDOW_MOVED, 0}};
  int modes = 0;
  for (const auto& [answer, flags] : cases) {
    for (const bool displayChanged : {true, false}) {
      SCOPED_TRACE(::testing::Message() << answer << (displayChanged ? " after a display change" : ""));
      if (displayChanged) {
        // The counter runs on through all cases, so two changes in a row never ask for the same
        // size and each is a real change.
        const sim::DesktopMode mode = ++modes % 2 ? sim::DesktopMode{800, 600} : sim::DesktopMode{640, 480};
        ASSERT_EQ(machine().win32().ChangeMode(0, mode), DISP_CHANGE_SUCCESSFUL);
      }
      sent.clear();
      executed.clear();
      // Just the first submission gets this reply; the one that follows the repair is handled
      // normally.
      Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {answer});
      Draw(ctx, 1);
      const auto submissions = SubmissionsOfFirstBuffer();
      ASSERT_EQ(submissions.size(), 2u);
      EXPECT_EQ(submissions[1].handle, submissions[0].handle);
      // A retired buffer is submitted under its old handle with a length of 0, which gives it back
      // without running it. An intact one goes out again with its full length.
      EXPECT_EQ(submissions[1].bytes, displayChanged ? 0u : submissions[0].bytes);
      EXPECT_EQ(submissions[1].flags, flags);

      // The next draw has to run in either case, so the repair leaves the context usable.
      Draw(ctx, 2);
      if (displayChanged) {
        EXPECT_THAT(ContextBuffers(), ElementsAre(BufferWith(2)));
      } else {
        EXPECT_THAT(ContextBuffers(), ElementsAre(BufferWith(1), BufferWith(2)));
      }
    }
  }
}

// The kernel tells of a mode change at the first submission after it. A drawable that followed the change before
// anything was drawn keeps that drawing.
TEST_F(CommandBuffer, DrawingAfterTheDrawableFollowedAModeChangeRuns) {
  GlContext& ctx = CreateDrawingContext();
  ASSERT_EQ(machine().win32().ChangeMode(0, {800, 600}), DISP_CHANGE_SUCCESSFUL);
  IcdMarkContexts(*ctx.drawable, kDrawableMoved);  // What the window hook makes of the display change.
  ASSERT_TRUE(KifApplyDrawableChanges(*ctx.drawable, ctx));
  KifReleaseHardwareLock();
  EXPECT_EQ(ctx.drawable->frontLeft->width, 800);
  sent.clear();
  executed.clear();
  Draw(ctx, 1);
  const auto submissions = Submissions();
  // The first submission is turned back with the news of the change and the second carries the
  // drawing, which the card runs once.
  ASSERT_EQ(submissions.size(), 2u);
  EXPECT_EQ(submissions[1].flags & 0x400000, 0x400000u);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1)));
}

TEST_F(CommandBuffer, BuffersThatTheDriverRejectsDoNotUseUpTheClientsAllowance) {
  GlContext& ctx = CreateDrawingContext();
  AlwaysAnswer(ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_BAD_ARGUMENT);
  // Counting from 0 up to and including the limit makes one rejected buffer more than a client may
  // hold. If rejected buffers stayed on the account, the next draw would find no buffer and marker
  // 2 would not run.
  for (uint32_t i = 0; i <= kMaxBuffersPerClient; ++i) Draw(ctx, 1);
  StopAnswering();
  Draw(ctx, 2);
  EXPECT_THAT(executed, ElementsAre(BufferWith(2)));
}

TEST_F(CommandBuffer, ABusyPrimarySurfaceIsWrittenInExclusiveMode) {
  GlContext& ctx = CreateDrawingContext();
  ctx.device->caps.flags |= QbxCapsRecord::kGuardsPrimarySurface;
  ctx.surfaces->DrawSurfaces[0] = &ctx.buffers->frontLeft;
  static std::string calls;
  // The string is static because the hooks capture nothing, so it has to be emptied in case the
  // test is repeated in one process.
  calls.clear();
  ctx.drawable->BeginExclusive = [](Drawable&) { calls += "begin "; };
  ctx.drawable->EndExclusive = [](Drawable&) { calls += "end"; };

  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_PRIMARY_BUSY});
  Draw(ctx, 1);
  const auto submissions = Submissions();
  ASSERT_EQ(submissions.size(), 2u);
  // The first attempt carries bit 0x40000 and is told that the surface is busy. The second goes
  // without that bit, between the begin and the end of exclusive mode.
  EXPECT_EQ(submissions[0].flags & 0x40000, 0x40000u);
  EXPECT_EQ(submissions[1].flags & 0x40000, 0u);
  EXPECT_EQ(calls, "begin end");
  EXPECT_TRUE(ctx.commands->WindowBound);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1)));
}

TEST_F(CommandBuffer, TheWindowIsBoundForSharedBuffersUnboundForPrivateOnesAndKeptWithoutAColourBuffer) {
  GlContext& ctx = CreateDrawingContext();
  ASSERT_TRUE(ctx.buffers->backLeft.buffer->isPrivate);
  // Whether the driver was asked to bind or to unbind the window since the last look.
  const auto asked = [&] {
    // The record is cleared at each look, so an answer covers the one draw since the look before.
    const std::vector<uint32_t> functions = SentFunctions();
    sent.clear();
    return std::pair{std::ranges::count(functions, ZRV_PKT_QBX_BIND_WINDOW) != 0,
                     std::ranges::count(functions, ZRV_PKT_QBX_UNBIND_WINDOW) != 0};
  };
  const std::pair kBind{true, false}, kUnbind{false, true}, kNeither{false, false};

  ctx.surfaces->DrawSurfaces[0] = &ctx.buffers->frontLeft;
  Draw(ctx, 1);
  EXPECT_EQ(asked(), kBind);
  // Depth and stencil may lie in the screen's block, where drawing has to keep to the window's part.
  ctx.surfaces->DrawSurfaces[0] = nullptr;
  // Without a colour buffer the binding stays as the last draw left it: bound here after the front
  // buffer, unbound further down after the private back buffer.
  Draw(ctx, 2);
  EXPECT_EQ(asked(), kNeither);
  EXPECT_TRUE(ctx.commands->WindowBound);

  ctx.surfaces->DrawSurfaces[0] = &ctx.buffers->backLeft;
  Draw(ctx, 3);
  EXPECT_EQ(asked(), kUnbind);
  ctx.surfaces->DrawSurfaces[0] = nullptr;
  Draw(ctx, 4);
  EXPECT_EQ(asked(), kNeither);
  EXPECT_FALSE(ctx.commands->WindowBound);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1), BufferWith(2), BufferWith(3), BufferWith(4)));
}

TEST_F(CommandBuffer, WithoutKernelBuffersTheContextDrawsIntoMemoryThatIsNeverExecuted) {
  GlContext& ctx = CreateDrawingContext();
  for (QbxStatus answer : {KIF_STATUS_NO_DMA_BUFFER, KIF_STATUS_BAD_ARGUMENT, KIF_STATUS_TOO_MANY_BUFFERS}) {
    executed.clear();
    AlwaysAnswer(ZRV_PKT_QBX_ACQUIRE_BUFFER, answer);
    // This drawing still runs, because its buffer was obtained earlier. It is the flush behind it
    // that finds no successor and leaves the context with plain memory.
    Draw(ctx, 1);
    // With user memory refused as well, the flush has to carry on without a new allocation.
    machine().faults().Fail(sim::Service::kUserAllocation);
    Draw(ctx, 2);
    machine().faults().Heal(sim::Service::kUserAllocation);
    StopAnswering();
    // Marker 3 is still written to plain memory and lost. Its flush is told twice to retry, then
    // gets a real buffer, and marker 4 runs from there.
    Answer(ZRV_PKT_QBX_ACQUIRE_BUFFER, {KIF_STATUS_RETRY, KIF_STATUS_RETRY});
    Draw(ctx, 3);
    Draw(ctx, 4);
    EXPECT_THAT(executed, ElementsAre(BufferWith(1), BufferWith(4))) << answer;
  }
  // The context is released with such a buffer, too.
  AlwaysAnswer(ZRV_PKT_QBX_ACQUIRE_BUFFER, KIF_STATUS_NO_DMA_BUFFER);
  Draw(ctx, 5);
  DrvReleaseContext(ctx.handle->id);
}

TEST_F(CommandBuffer, FrontAndBackRunsTheBufferAgainAfterPatchingIt) {
  GlContext& ctx = CreateDrawingContext();
  ctx.surfaces->DrawFrontAndBack = true;
  ctx.layer->ApplyPatchList = [](GlContext& self, PatchPass pass) {
    // Word 3 is the drawing's marker, behind the state packet's two words and the drawing's own
    // kNop. Changing it between the passes shows that the second one ran the patched buffer and
    // not a copy of the first.
    if (pass == PatchPass::kRepeatSubmission) self.commands->ExecutedBuffer(*self.cursor)[3] = 2;
  };
  Draw(ctx, 1);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1), BufferWith(2)));

  // A lost surface that the repair finds unchanged runs both passes; one that it replaces, neither.
  executed.clear();
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_SURFACE_LOST});
  Draw(ctx, 1);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1), BufferWith(2)));

  executed.clear();
  ASSERT_EQ(machine().win32().ChangeMode(0, {800, 600}), DISP_CHANGE_SUCCESSFUL);
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_SURFACE_LOST});
  Draw(ctx, 1);
  EXPECT_THAT(ContextBuffers(), IsEmpty());
}

TEST_F(CommandBuffer, TheFlushStampsTheFenceOfItsBuffer) {
  GlContext& ctx = CreateDrawingContext();
  FenceRecord* fence = KifCurrentFence(ctx);
  // The extra reference keeps the record alive after the flush has moved on to another fence; the
  // wait below gives it back.
  KifRetainFence(fence);
  WriteMarker(ctx, 1);
  KifFlushCommandBuffer(ctx);
  // Not pending means that the fence has its timestamp, not that the card has reached it, so the
  // wait is still needed.
  EXPECT_FALSE(fence->pending);
  EXPECT_NE(KifCurrentFence(ctx), fence);
  KifWaitFenceAndRelease(*ctx.device, fence);
  EXPECT_THAT(executed, ElementsAre(BufferWith(1)));
}

TEST_F(CommandBuffer, RingRegionsAreReusedWithoutAskingTheDriverForBuffers) {
  SetSetting("DRM_flags", 1);
  GlContext& ctx = CreateDrawingContext();
  // Twice as many rounds as there are regions force each region into use again. The rounds do not
  // wait for the card, so a region handed out too early would show as a wrong marker in the
  // comparison.
  const uint32_t rounds = 2 * ctx.device->ring.regionCount;
  for (uint32_t round = 0; round < rounds; ++round) {
    WriteMarker(ctx, round);
    KifFlushCommandBuffer(ctx);
  }
  KifWaitForLastSubmission(ctx);
  ASSERT_EQ(executed.size(), rounds);
  for (uint32_t round = 0; round < rounds; ++round) EXPECT_THAT(executed[round], BufferWith(round));
  EXPECT_THAT(SentFunctions(), ::testing::Not(Contains(ZRV_PKT_QBX_ACQUIRE_BUFFER)));
}

TEST_F(CommandBuffer, AOneShotBufferIsSizedForItsRectangleAndTellsWhetherItRan) {
  Drawable& drawable = *CreateContext().drawable;
  // A writer returns the position behind its last word, and from that the length of the submission
  // follows: here two words.
  const OneShotWriter writer = [](Drawable&, uint32_t* position, const SurfaceCopyRequest&) {
    *position++ = kFiller;
    *position++ = kFiller;
    return position;
  };
  Timestamp submitted = 0;
  SurfaceCopyRequest request{.source = {.rect = {0, 0, 3000, 3000}}, .timestamp = &submitted};
  drawable.generation = 3;
  // The first request for a buffer is told to retry, so the size below is read from the last
  // request sent.
  Answer(ZRV_PKT_QBX_ACQUIRE_BUFFER, {KIF_STATUS_RETRY});
  EXPECT_EQ(KifRunOneShotCommandBuffer(drawable, writer, request), OneShotResult::kDone);
  EXPECT_EQ(Sent<SubmissionRecord>(ZRV_PKT_QBX_ACQUIRE_BUFFER).back().bytes, 0x10000u);
  // The card has to pass the copy's timestamp before executed can be compared.
  EXPECT_EQ(KifWaitUntilPassed(*drawable.device, submitted), KIF_STATUS_OK);
  EXPECT_THAT(executed, ElementsAre(ElementsAre(kFiller, kFiller)));

  // A refusal counts as done for a copy that may be skipped, such as a swap's, and as a failure for one that must run.
  struct Case {
    uint32_t function;
    QbxStatus answer;
    OneShotResult result;
  };
  for (const auto& [function, answer, result] :
       {Case{ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_REFUSED, OneShotResult::kRefused},
        {ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_NO_DMA_BUFFER, OneShotResult::kRefused},
        {ZRV_PKT_QBX_ACQUIRE_BUFFER, KIF_STATUS_REFUSED, OneShotResult::kRefused},
        {ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_BAD_ARGUMENT, OneShotResult::kFailed}}) {
    SCOPED_TRACE(testing::Message() << function << " answered " << answer);
    for (const bool mustRun : {false, true}) {
      // Each refusal is tried with both kinds of copy. The result of the run is the same for both;
      // what OneShotAnswer makes of it differs.
      request.flags = mustRun ? kCopyMustRun : 0;
      Answer(function, {answer});
      const OneShotResult ran = KifRunOneShotCommandBuffer(drawable, writer, request);
      EXPECT_EQ(ran, result);
      // True just for a refused copy that may be skipped. A failure stays a failure for both
      // kinds.
      EXPECT_EQ(OneShotAnswer(ran, request), result == OneShotResult::kRefused && !mustRun);
      if (mustRun) {
        // A copy that had to run and did not leaves no timestamp to wait for.
        EXPECT_EQ(submitted, 0u);
      }
    }
  }
  // Still the one buffer from the beginning: none of the eight refused copies reached the card.
  EXPECT_EQ(executed.size(), 1u);
}

// The display change that the kernel reports at the submission has the buffer retired unexecuted: a swap may take that
// as done, a copy that must be made may not.
TEST_F(CommandBuffer, AOneShotBufferThatADisplayChangeRetiresIsDropped) {
  Drawable& drawable = *CreateContext().drawable;
  const OneShotWriter writer = [](Drawable&, uint32_t* position, const SurfaceCopyRequest&) {
    *position++ = kFiller;
    *position++ = kFiller;
    return position;
  };
  // Starts at 1 so that a 0 can only have been written by the run. The copy that may be skipped
  // comes first and has to leave it other than 0.
  Timestamp submitted = 1;
  for (const bool mustRun : {false, true}) {
    SCOPED_TRACE(mustRun);
    const SurfaceCopyRequest request{.flags = mustRun ? kCopyMustRun : 0, .timestamp = &submitted};
    ASSERT_EQ(machine().win32().ChangeMode(0, mustRun ? sim::DesktopMode{640, 480} : sim::DesktopMode{800, 600}),
              DISP_CHANGE_SUCCESSFUL);
    executed.clear();
    const OneShotResult ran = KifRunOneShotCommandBuffer(drawable, writer, request);
    EXPECT_EQ(ran, OneShotResult::kDropped);
    EXPECT_EQ(OneShotAnswer(ran, request), !mustRun);
    EXPECT_EQ(submitted == 0, mustRun);
    // Without draining the ring first, the check below could pass merely because the card had not
    // got that far.
    KifDrainDirectRing(*drawable.device);
    EXPECT_THAT(executed, ::testing::Not(Contains(ElementsAre(kFiller, kFiller))));
  }
  // Once the drawable has followed the change the same copy runs.
  executed.clear();
  EXPECT_EQ(KifRunOneShotCommandBuffer(drawable, writer, {.flags = kCopyMustRun}), OneShotResult::kDone);
  KifDrainDirectRing(*drawable.device);
  EXPECT_THAT(executed, Contains(ElementsAre(kFiller, kFiller)));
}

// The tests write the ring as a hardware layer does.
class DirectRingTest : public CommandBuffer {
 protected:
  // Replaces the base class's set-up, so copy mode is not asked for here.
  void SetUp() override {
    Start();
    device = &*CreateContext().device;
    ASSERT_TRUE(device->ring.available);
  }

  // Runs the body inside a direct submission, while the driver's writer callback has the ring. The
  // callback captures nothing, so the body reaches it through a static pointer, which stays valid
  // because the submission calls it before returning.
  void WithRingLocked(const std::function<void(DirectRing&)>& body) {
    static const std::function<void(DirectRing&)>* current;
    current = &body;
    device->ring.DirectRingWriter = [](KifDevice& self, DirectRingRequest& request) {
      EXPECT_EQ(request.dwords, 4u) << "An odd size is made even";
      (*current)(self.ring);
      return KIF_STATUS_OK;
    };
    SubmissionRecord record{.bytes = 4096};
    ASSERT_EQ(KifAcquireCommandBuffer(*device, record), KIF_STATUS_OK);
    // Twelve bytes are three words, which are rounded up to four; the fourth, at index 3, has to
    // be filled with a filler. The buffer was acquired with 4096 bytes, so there is room for it.
    record.bytes = 12;
    ASSERT_EQ(KifSubmitDirect(*device, record), KIF_STATUS_OK);
    EXPECT_EQ(record.cpuAddress.Get()[3], kFiller);
  }

  // Moves the write position forward with words that do nothing. It does not wrap, so the offset
  // may not lie before the present one.
  static void FillUpTo(DirectRing& ring, uint32_t offset) {
    std::fill(ring.base + ring.lockPage->writeOffset, ring.base + offset, kFiller);
    ring.lockPage->writeOffset = offset;
    // The card may read up to this pointer as soon as it is set, so the words have to be in place
    // first.
    WRITE_REGISTER_ULONG(&ring.control->writePointer, offset);
  }

  KifDevice* device = nullptr;
};

TEST_F(DirectRingTest, ARequestThatReachesTheEndPadsTheRingAndStartsAgain) {
  // A request for 46 words does not fit into the 40 that are left, so the rest is skipped by one
  // packet. kNop covers two words with a count of 0, so 40 words need a count of 38, or 0x26,
  // which gives 0xC0261000. A single word has no room for a header and a body and gets a filler.
  for (const auto& [left, padding] : {std::pair{40u, 0xC0261000u}, {1u, kFiller}}) {
    WithRingLocked([&](DirectRing& ring) {
      FillUpTo(ring, ring.dwords - left);
      EXPECT_EQ(KifReserveDirectRingSpace(*device, 46), ring.base);
      EXPECT_EQ(ring.base[ring.dwords - left], padding);
      EXPECT_EQ(ring.lockPage->writeOffset, 0u);
      EXPECT_GE(ring.freeDwords, 48u);
      // A request for nearly the whole ring cannot be met, and the answer is null rather than a
      // wait without end.
      EXPECT_EQ(KifReserveDirectRingSpace(*device, ring.dwords - 2), nullptr);
    });
    EXPECT_EQ(KifDrainDirectRing(*device), KIF_STATUS_OK);
    // The card has read through the padding and stands at the start again, beside the writer.
    EXPECT_EQ(device->ring.lockPage->readOffset, 0u);
  }
}

TEST_F(DirectRingTest, TheClipListGrowsUntilTheDriversReplyFits) {
  ASSERT_EQ(KifBindWindow(*device, CurrentContext().handle->window), KIF_STATUS_OK);
  // Two replies in a row do not fit, so the list has to grow twice before the third attempt
  // succeeds, and it ends at 192.
  Answer(ZRV_PKT_QBX_UPDATE_CONTEXT, {KIF_STATUS_REPLY_TOO_SMALL, KIF_STATUS_REPLY_TOO_SMALL});
  WithRingLocked([](DirectRing& ring) {
    EXPECT_EQ(ring.clipCapacity, 192u);
    ASSERT_EQ(ring.clipCount, 1);
    // One rectangle of 100 by 80 pixels, from 40, 30 to 140, 110, which shows that the reply was
    // read whole after the growth.
    EXPECT_THAT(ring.clipRects[0], ::testing::FieldsAre(40, 30, 140, 110));
  });
}

}  // namespace
}  // namespace zrv::test
