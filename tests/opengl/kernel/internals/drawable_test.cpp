/*
 * Runs drawables against a simulated machine and compares what its screens and buffers show, pixel
 * by pixel, through swaps, mode changes, resizes, page flips, saved back buffers and allocation
 * failures. Open makes a window with a context and gives its layer two working hooks, a copy and a
 * flip; Paint fills a buffer with a pattern that tells position and frame; Swap shows it;
 * WrongPixels compares the screen with an image taken beforehand. Settings, full memory and queued
 * kernel answers take effect when buffers are allocated, so tests set them up before the Open or
 * the resize that they are meant for.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>

#include "common/escape.h"
#include "common/vox_escapes.h"
#include "opengl/base/current_context.h"
#include "opengl/base/surface_description.h"
#include "opengl/kernel/device/adapter.h"
#include "opengl/kernel/device/direct_ring.h"
#include "opengl/kernel/device/monitors.h"
#include "opengl/kernel/device/submit.h"
#include "opengl/kernel/drawable/buffer_kinds.h"
#include "opengl/kernel/drawable/buffers.h"
#include "opengl/kernel/drawable/page_flip.h"
#include "opengl/kernel/drawable/pbuffer.h"
#include "opengl/kernel/drawable/present.h"
#include "opengl/kernel/drawable/saved_back.h"
#include "opengl/kernel/drawable/screen.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/services/drawable_services.h"
#include "opengl/state/begin_state.h"
#include "opengl/state/buffer_access_bits.h"
#include "opengl/state/context_handle.h"
#include "opengl/state/drawable_format.h"
#include "opengl/state/drawable_layer.h"
#include "opengl/state/validation_state.h"
#include "platform/win32/win32.h"
#include "tests/opengl/kernel/internals/driver_fixture.h"

namespace zrv::test {
namespace {

using namespace gl;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr Rect kWindow{40, 30, 140, 110};
constexpr Rect kWholeScreen{0, 0, 1024, 768};

// The least of a hardware layer: a 32-bit copy on the 2D engine, and a flip of the first controller.
uint32_t* WriteCopy(Drawable&, uint32_t* position, const SurfaceCopyRequest& request) {
  const SurfaceDescription& from = request.source;
  const SurfaceDescription& to = request.destination;
  // Packs two coordinates into one word, so 100 by 80 becomes 0x00640050. The low half must not be
  // negative, since its sign bits would overwrite the high half; the rectangles must arrive
  // clipped to their surfaces.
  const auto pair = [](int32_t high, int32_t low) { return static_cast<uint32_t>(high << 16 | low); };
  const std::array<uint32_t, 12> packets{0x51B,
                                         0x52CC36F3,
                                         0x1056B,
                                         from.address,
                                         static_cast<uint32_t>(from.pitchBytes),
                                         0x10501,
                                         to.address,
                                         static_cast<uint32_t>(to.pitchBytes),
                                         0xC0021B00,
                                         pair(from.rect.left, from.rect.top),
                                         pair(to.rect.left, to.rect.top),
                                         pair(from.rect.Width(), from.rect.Height())};
  return std::ranges::copy(packets, position).out;
}

bool CopyWithEngine(Drawable& drawable, const SurfaceCopyRequest& request) {
  return OneShotAnswer(KifRunOneShotCommandBuffer(drawable, WriteCopy, request), request);
}

// Writes exactly two words, which the page flip test relies on to tell a flip from a copy of 12.
// The display start must have been set in the drawable beforehand.
uint32_t* WriteFlip(Drawable& drawable, uint32_t* position) {
  *position++ = 137;
  *position++ = drawable.flip.displayStart;
  return position;
}

// x takes the low 11 bits, y the next 11 and the frame the bits from 22 up: Pattern(7, 5, 2) is
// 0x802807. Columns from 2048 up spill into the bits of y, which does not upset a comparison
// because painting and checking use the same formula.
uint32_t Pattern(int32_t x, int32_t y, uint32_t frame) { return frame << 22 | y << 11 | x; }

uint32_t& PixelOf(const DrawableBuffer& buffer, int32_t x, int32_t y) {
  return *reinterpret_cast<uint32_t*>(buffer.address + ptrdiff_t{y} * buffer.pitchBytes + x * 4);
}

// Fills a buffer's pixels inside the drawable with a pattern before its block is freed, once the engine is done with
// them: a block that is handed out again at the same place then shows nothing of the picture that it held.
void ScrubBeforeFree(DrawableBuffer& buffer, Drawable& drawable) {
  KifDrainDirectRing(*drawable.device);
  if (buffer.address == nullptr || !buffer.inVideoMemory) return;
  // The smaller of the two sizes, because a screen-sized buffer reaches beyond the drawable, while
  // the buffer's own size keeps the fill from running past a smaller one.
  const auto rowBytes = static_cast<size_t>(std::min(drawable.width, buffer.width) * buffer.bytesPerPixel);
  for (int32_t y = 0; y < std::min(drawable.height, buffer.height); ++y) {
    std::memset(buffer.address + ptrdiff_t{y} * buffer.pitchBytes, 0x5C, rowBytes);
  }
}

// The right and bottom edges are outside, and an empty rectangle contains nothing, which is why {}
// can stand for no window or nothing hidden.
bool Contains(const Rect& rect, int32_t x, int32_t y) { return !rect.Intersection({x, y, x + 1, y + 1}).Empty(); }

class DrawableTest : public DriverTest {
 protected:
  void SetUp() override { Start(); }

  Drawable& Open(const Rect& area) {
    // A further call points drawable at the new window's drawable. Assigning the whole layer also
    // puts hooks that are not named here back to their defaults.
    drawable = CreateContext(OpenWindow(area)).drawable;
    *drawable->layer = {.BlitRectOneShot = CopyWithEngine, .WriteFlipPackets = WriteFlip};
    return *drawable;
  }

  void Paint(DrawableBuffer& buffer, uint32_t frame) {
    // The processor writes the pixels directly, so the engine must first finish copies that still
    // read or write the buffer.
    KifDrainDirectRing(*drawable->device);
    // Clipped to what the buffer covers, since a front or screen-sized buffer lacks the parts of
    // the window that lie off the screen. The pattern still counts from the drawable's own corner.
    const Rect area = drawable->Bounds().Intersection(AreaOf(*drawable, buffer));
    for (int32_t y = area.top; y < area.bottom; ++y) {
      for (int32_t x = area.left; x < area.right; ++x) PixelOf(buffer, x, y) = Pattern(x, y, frame);
    }
  }

  void Swap() { ASSERT_TRUE(IcdSwapDrawable(*drawable)); }

  sim::Image Screen(int controller = 0) {
    KifDrainDirectRing(*drawable->device);
    // A flip may wait for the retrace; 40 ms of simulated time is a whole frame at 25 Hz or
    // faster, so the image scanned out next is the settled one.
    machine().PassTime(std::chrono::milliseconds(40));
    return machine().adapter().ScanOut(controller);
  }

  // The pixels of the screen that are not the frame's inside the visible window and as before outside it.
  int WrongPixels(const sim::Image& before, const Rect& window, uint32_t frame, const Rect& hidden = {},
                  int controller = 0) {
    const sim::Image after = Screen(controller);
    int wrong = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(after.height); ++y) {
      for (int32_t x = 0; x < static_cast<int32_t>(after.width); ++x) {
        const bool shown = Contains(window, x, y) && !Contains(hidden, x, y);
        // The window may start off the screen, so the pattern is counted from the window's corner.
        // The earlier image is read only for pixels outside the shown part; with a window over the
        // whole screen it can be an empty image.
        wrong += after.At(x, y) != (shown ? Pattern(x - window.left, y - window.top, frame) : before.At(x, y));
      }
    }
    return wrong;
  }

  std::vector<BlockAllocRequest> BlockRequests() const {
    return Sent<BlockAllocRequest>(PacketOf(MemoryService::kAllocateBlock));
  }

  Drawable* drawable = nullptr;
};

struct SwapCase {
  const char* name;
  Rect window;
  const char* setting = nullptr;
  bool memoryFull = false;
};

class SwapTest : public DrawableTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(SwapTest, ChangesOnlyTheWindowsVisiblePixels) {
  const SwapCase& test = GetParam();
  // Both must come before Open, which allocates the buffers that the setting and the full memory
  // are to influence.
  if (test.setting != nullptr) SetSetting(test.setting, 1);
  if (test.memoryFull) FillLocalMemory();
  Open(test.window);
  EXPECT_EQ(drawable->backLeft->inVideoMemory, !test.memoryFull);
  // For kWindow the cover lies at (60, 40) to (90, 70) on the screen, and those pixels must keep
  // showing the cover.
  const Rect cover = Rect{20, 10, 50, 40}.Moved(test.window.left, test.window.top);
  OpenWindow(cover);

  Paint(*drawable->backLeft, 1);
  const sim::Image before = Screen();
  Swap();
  EXPECT_EQ(WrongPixels(before, test.window, 1, cover), 0);
  EXPECT_EQ(executed.empty(), test.memoryFull);
  // ShowCursor returns the display count after adding one; 1 means that it was 0, so the hides and
  // shows during the swap balanced.
  EXPECT_EQ(ShowCursor(TRUE), 1) << "The cursor is back";
}

// The off-screen windows hang over the left and bottom edges, then over the right and top ones.
// The three long ones measure 2700 pixels along one side, so a copy may begin far into the back
// buffer: at column 1700 in WiderThanOneView and at row 2000 in TallerThanOneView.
INSTANTIATE_TEST_SUITE_P(, SwapTest,
                         ::testing::Values(SwapCase{"Engine", kWindow}, SwapCase{"Processor", kWindow, nullptr, true},
                                           SwapCase{"EngineOffScreen", {-30, 720, 70, 800}},
                                           SwapCase{"ProcessorOffScreen", {960, -20, 1060, 60}, nullptr, true},
                                           SwapCase{"ScreenSizedBack", kWindow, "OGLEnableSharedBackZ"},
                                           SwapCase{"FrontEmulation", kWindow, "FrontEmulation"},
                                           SwapCase{"WiderThanOneView", {-1700, 100, 1000, 150}},
                                           SwapCase{"WideViewOnScreen", {10, 100, 2710, 150}},
                                           SwapCase{"TallerThanOneView", {10, -2000, 110, 700}}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DrawableTest, AHiddenOrJustResizedWindowShowsNothing) {
  Open(kWindow);
  Paint(*drawable->backLeft, 1);
  const HWND cover = OpenWindow({0, 0, 200, 200});
  const sim::Image covered = Screen();
  Swap();
  EXPECT_EQ(WrongPixels(covered, {}, 1), 0);

  DestroyWindow(cover);
  // The size changes without the drawable being told. The swap notices, gives the buffers the new
  // size and reports false, since the new back buffer holds no frame to show.
  MoveWindow(drawable->window, 40, 30, 50, 50, FALSE);
  EXPECT_FALSE(drawable->procs.Swap(*drawable, nullptr));
  EXPECT_THAT(executed, IsEmpty());
  EXPECT_EQ(drawable->backLeft->width, 50);
}

// Each allocation of a swap fails in turn, the region's among them: whatever the swap manages to show, it never
// shows it over the window in front, and the swap after it shows the whole frame again.
TEST_F(DrawableTest, ASwapShortOfMemoryNeverDrawsOverTheWindowInFront) {
  Open(kWindow);
  const Rect cover = Rect{20, 10, 50, 40}.Moved(kWindow.left, kWindow.top);
  OpenWindow(cover);
  Paint(*drawable->backLeft, 1);
  // Takes up allocations that may happen once and be kept, so that the count below is that of an
  // ordinary swap.
  Swap();
  sim::FaultInjector& faults = machine().faults();
  // Lets calls through for ever and fails none: the fault serves as a counter here.
  faults.Fail(sim::Service::kUserAllocation, sim::FaultInjector::kForever, 0);
  Swap();
  const uint64_t calls = faults.Calls(sim::Service::kUserAllocation);
  faults.Heal(sim::Service::kUserAllocation);
  ASSERT_GT(calls, 0u);
  for (uint64_t failing = 0; failing < calls; ++failing) {
    // The pattern keeps its frame number in two bits that the screen shows.
    const uint32_t frame = 2 + failing % 2;
    // The frame alternates between 2 and 3, so the picture painted here differs from the one that
    // the screen already shows.
    Paint(*drawable->backLeft, frame);
    const sim::Image before = Screen();
    faults.Fail(sim::Service::kUserAllocation, failing, 1);
    std::ignore = IcdSwapDrawable(*drawable);
    // Exactly one hit proves that the swap got as far as the chosen allocation.
    EXPECT_EQ(faults.Heal(sim::Service::kUserAllocation), 1u);
    const sim::Image after = Screen();
    int overwritten = 0;
    for (int32_t y = cover.top; y < cover.bottom; ++y) {
      for (int32_t x = cover.left; x < cover.right; ++x) overwritten += after.At(x, y) != before.At(x, y);
    }
    EXPECT_EQ(overwritten, 0) << "allocation " << failing << " failed";
    Paint(*drawable->backLeft, frame);
    Swap();
    EXPECT_EQ(WrongPixels(after, kWindow, frame, cover), 0) << "after allocation " << failing;
  }
}

TEST_F(DrawableTest, TheProcessorDoesNotCopyBetweenUnlikePixels) {
  Open(kWindow);
  ASSERT_NE(KifAllocAccumBuffer(*drawable), BufferAllocation::kFailed);
  // The accumulation buffer's pixels have another layout than the front's, so copying bytes across
  // would give nonsense; the call must refuse.
  EXPECT_FALSE(KifCpuCopyClipped(*drawable, *drawable->accum, *drawable->frontLeft));
}

TEST_F(DrawableTest, TheFirstFrameDrawnAfterAModeChangeIsShown) {
  Open(kWindow);
  ASSERT_EQ(machine().win32().ChangeMode(0, {800, 600}), DISP_CHANGE_SUCCESSFUL);
  // Lets the drawable catch up with the new mode; its picture is not checked. The frame painted
  // after it is the one that must appear.
  Swap();
  Paint(*drawable->backLeft, 2);
  const sim::Image before = Screen();
  Swap();
  EXPECT_EQ(WrongPixels(before, kWindow, 2), 0);
}

TEST_F(DrawableTest, BuffersThatAModeChangeTookAreReplacedOnRecovery) {
  Open(kWindow);
  const uint32_t valid = drawable->validBuffers;
  FillLocalMemory();
  ASSERT_EQ(machine().win32().ChangeMode(0, {1280, 1024}), DISP_CHANGE_SUCCESSFUL);
  // True says that buffers had to be recovered; the second call, after the refresh, finds nothing
  // left to do and says false.
  ASSERT_TRUE(IcdRevalidateDrawableBuffers(*drawable));

  KifRefreshBufferSurfaces(*drawable);
  EXPECT_FALSE(IcdRevalidateDrawableBuffers(*drawable));
  EXPECT_EQ(drawable->validBuffers, valid);
  EXPECT_EQ(drawable->frontLeft->width, 1280);
  EXPECT_EQ(drawable->stencil->gpuAddress, drawable->depth->gpuAddress);
}

// The back buffer's pixels inside the drawable that are not the frame's.
int WrongBackPixels(Drawable& drawable, uint32_t frame) {
  KifDrainDirectRing(*drawable.device);
  // The buffer's address is that of the drawable's first pixel, in a screen-sized buffer too.
  const DrawableBuffer& back = *drawable.backLeft;
  int wrong = 0;
  for (int32_t y = 0; y < drawable.height; ++y) {
    for (int32_t x = 0; x < drawable.width; ++x) wrong += PixelOf(back, x, y) != Pattern(x, y, frame);
  }
  return wrong;
}

TEST_F(DrawableTest, ASavedBackBufferComesBackAsItWasAndItsBlockIsFreed) {
  Open(kWindow);
  Paint(*drawable->backLeft, 1);
  BlockReply saved;
  ASSERT_EQ(KifSaveBufferToSurface(*drawable, saved), KIF_STATUS_OK);
  ASSERT_NE(saved.handle, 0u);
  const uint32_t handle = saved.handle;
  // Overwrites the picture, so that frame 1 can come back only from the saved block.
  Paint(*drawable->backLeft, 2);

  KifRestoreBufferFromSurface(*drawable, saved);
  EXPECT_EQ(WrongBackPixels(*drawable, 1), 0);
  EXPECT_EQ(saved.handle, 0u);
  const auto frees = Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock));
  EXPECT_TRUE(std::ranges::any_of(frees, [&](const BlockRequest& r) { return r.handle == handle; }));

  // Once restored there is nothing left to restore: the back buffer keeps what is drawn next.
  Paint(*drawable->backLeft, 3);
  KifRestoreBufferFromSurface(*drawable, saved);
  EXPECT_EQ(WrongBackPixels(*drawable, 3), 0);
}

TEST_F(DrawableTest, ASaveThatCannotBeMadeKeepsNoBlock) {
  Open(kWindow);
  BlockReply saved;
  FillLocalMemory();
  // Answers every request, since an allocation refused once may be tried again with other flags.
  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NO_LOCAL_MEMORY);
  EXPECT_NE(KifSaveBufferToSurface(*drawable, saved), KIF_STATUS_OK);
  EXPECT_EQ(saved.handle, 0u);
}

TEST_F(DrawableTest, ASaveWhoseCopyFailsFreesItsBlock) {
  Open(kWindow);
  drawable->layer->BlitRectOneShot = [](Drawable&, const SurfaceCopyRequest&) { return false; };
  const auto frees = [&] { return Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock)).size(); };
  const size_t allocatedBefore = BlockRequests().size();
  const size_t freedBefore = frees();
  BlockReply saved;
  EXPECT_NE(KifSaveBufferToSurface(*drawable, saved), KIF_STATUS_OK);
  EXPECT_EQ(saved.handle, 0u);
  EXPECT_EQ(BlockRequests().size() - allocatedBefore, frees() - freedBefore);
}

TEST_F(DrawableTest, SavedDrawableMemoryGoesBackOnceWhenTheBuffersChangeSizeOrTheEngineIsAwaited) {
  struct Restorer {
    const char* name;
    bool frontEmulation;
    std::function<void(Drawable&)> restore;
  };
  // Three ways to trigger the return. The last needs front emulation, where KifAllocBackBuffer
  // gives the drawable an offscreen front.
  const std::vector<Restorer> restorers{
      {"resize", false, [](Drawable& d) { ASSERT_TRUE(KifResizeDrawableBuffers(d, d.width - 10, d.height)); }},
      {"wait for idle", false, [](Drawable& d) { IcdWaitForIdle(*d.contexts->context); }},
      {"offscreen front", true, [](Drawable& d) { ASSERT_EQ(KifAllocBackBuffer(d), BufferAllocation::kAllocated); }},
  };
  for (const auto& [name, frontEmulation, restore] : restorers) {
    SCOPED_TRACE(name);
    SetSetting("FrontEmulation", frontEmulation ? 1 : 0);
    Open(kWindow);
    Paint(*drawable->backLeft, 1);
    ASSERT_TRUE(IcdSaveDrawableMemory(*drawable));
    EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kSaved);
    const uint32_t handle = drawable->savedBack.handle;
    Paint(*drawable->backLeft, 2);

    restore(*drawable);
    EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
    EXPECT_EQ(drawable->savedBack.handle, 0u);
    const auto frees = Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock));
    // Exactly one free: none would leak the block, and a second would name a handle that no longer
    // belongs to the drawable.
    EXPECT_EQ(std::ranges::count_if(frees, [&](const BlockRequest& r) { return r.handle == handle; }), 1);
  }
}

TEST_F(DrawableTest, AWaitForIdlePutsTheSavedPictureBack) {
  Open(kWindow);
  Paint(*drawable->backLeft, 1);
  ASSERT_TRUE(IcdSaveDrawableMemory(*drawable));
  Paint(*drawable->backLeft, 2);
  IcdWaitForIdle(*drawable->contexts->context);
  EXPECT_EQ(WrongBackPixels(*drawable, 1), 0);
}

TEST_F(DrawableTest, DiscardedDrawableMemoryIsFreedAndNotPutBack) {
  Open(kWindow);
  Paint(*drawable->backLeft, 1);
  ASSERT_TRUE(IcdSaveDrawableMemory(*drawable));
  const uint32_t handle = drawable->savedBack.handle;
  Paint(*drawable->backLeft, 2);
  EXPECT_FALSE(IcdDiscardDrawableMemory(false, *drawable));
  EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
  IcdRestoreDrawableMemory(*drawable);
  EXPECT_EQ(WrongBackPixels(*drawable, 2), 0);
  const auto frees = Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock));
  EXPECT_TRUE(std::ranges::any_of(frees, [&](const BlockRequest& r) { return r.handle == handle; }));
}

// A display change frees and rebuilds every buffer of the drawable. The picture in the back buffer goes into the new
// one, whether that is a block of its own or a window onto the screen-sized back buffer, and the block that held it in
// between is given back.
TEST_F(DrawableTest, ADisplayChangeKeepsThePictureInTheBackBuffer) {
  struct Case {
    const char* name;
    bool screenSizedBack;
    bool frontEmulation;
    sim::DesktopMode mode;
  };
  // The modes are smaller than, larger than and the same as the 1024 by 768 that the display
  // starts with, so a change that keeps the size is covered too.
  for (const auto& [name, screenSizedBack, frontEmulation, mode] :
       {Case{"private back", false, false, {800, 600}}, Case{"screen-sized back", true, false, {1280, 1024}},
        Case{"front emulation", false, true, {1024, 768}}}) {
    SCOPED_TRACE(name);
    SetSetting("OGLEnableSharedBackZ", screenSizedBack ? 1 : 0);
    SetSetting("FrontEmulation", frontEmulation ? 1 : 0);
    Open(kWindow);
    // Without the scrub a new block at the old place could still show frame 1, and the test would
    // pass with no copy made.
    drawable->preFree = ScrubBeforeFree;
    Paint(*drawable->backLeft, 1);
    ASSERT_EQ(machine().win32().ChangeMode(0, mode), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(IcdHandleDisplayChange(*drawable));
    EXPECT_EQ(WrongBackPixels(*drawable, 1), 0);
    EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
    EXPECT_EQ(drawable->savedBack.handle, 0u);
  }
}

// When the copy cannot be queued the change goes on without it, and the block taken for it is given back: the memory
// left is what the same change leaves when the copy goes through.
TEST_F(DrawableTest, ADisplayChangeWhoseCopyFailsLeavesNoBlockBehind) {
  Open(kWindow);
  const auto changeTo = [&](sim::DesktopMode mode) {
    ASSERT_EQ(machine().win32().ChangeMode(0, mode), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(IcdHandleDisplayChange(*drawable));
    EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
  };
  changeTo({800, 600});
  // Free memory depends on the mode, so the measure is taken in 800 by 600 after a change whose
  // copy worked, and compared in the same mode after one whose copy failed.
  const uint32_t freeAfterCopy = FreeLocalBytes(*drawable->device);
  changeTo({1024, 768});

  drawable->layer->BlitRectOneShot = [](Drawable&, const SurfaceCopyRequest&) { return false; };
  changeTo({800, 600});
  EXPECT_EQ(FreeLocalBytes(*drawable->device), freeAfterCopy);
}

// A context that the kernel refuses a data buffer for want of buffers first puts a saved back buffer back, which gives
// its block up; a refusal for other reasons leaves it saved.
TEST_F(DrawableTest, ADataBufferShortOfBuffersPutsTheSavedPictureBack) {
  for (const auto& [answer, restored] : {std::pair{KIF_STATUS_TOO_MANY_BUFFERS, true},
                                         std::pair{KIF_STATUS_RETRY, true}, std::pair{KIF_STATUS_REFUSED, false}}) {
    SCOPED_TRACE(answer);
    Open(kWindow);
    GlContext& ctx = *drawable->contexts->context;
    Paint(*drawable->backLeft, 1);
    ASSERT_TRUE(IcdSaveDrawableMemory(*drawable));
    Paint(*drawable->backLeft, 2);

    // Gives up the buffer in hand, so that the allocation below has to ask the kernel and meets
    // the queued refusal. That one request is refused; the repeat is granted.
    HwReleaseCommandBuffer(ctx);
    Answer(ZRV_PKT_QBX_ACQUIRE_BUFFER, {answer});
    ASSERT_TRUE(HwAllocateCommandBuffer(ctx));
    EXPECT_EQ(drawable->memoryState == DrawableMemoryState::kSaved, !restored);
    EXPECT_EQ(WrongBackPixels(*drawable, restored ? 1 : 2), 0);
    // Drops the picture that the refused case leaves saved before the next round opens another
    // drawable; in the other two cases nothing is saved by now.
    IcdDiscardDrawableMemory(true, *drawable);
  }
}

// The mode to which the display changes just before the next copy of the layer is submitted: the kernel then tells
// of the change at that submission, as when the mode changes again while a drawable follows the last change.
sim::Machine* modeChanger = nullptr;
std::optional<sim::DesktopMode> modeBeforeNextCopy;

bool CopyAfterAModeChange(Drawable& drawable, const SurfaceCopyRequest& request) {
  // Taking the mode out makes the change happen once; later copies run as usual.
  if (const auto mode = std::exchange(modeBeforeNextCopy, std::nullopt)) {
    if (modeChanger->win32().ChangeMode(0, *mode) != DISP_CHANGE_SUCCESSFUL) return false;
  }
  return CopyWithEngine(drawable, request);
}

// A save whose copy the kernel refuses, or retires unexecuted after a display change, keeps no block: one that it
// kept would hand back whatever the block held when the picture is put back.
TEST_F(DrawableTest, ASaveThatTheKernelDoesNotRunKeepsNothing) {
  modeChanger = &machine();
  // Of blocks that were named: a block whose reply was overwritten is never freed, though a free of none is sent.
  const auto frees = [&] {
    return std::ranges::count_if(Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock)),
                                 [](const BlockRequest& r) { return r.handle != 0; });
  };
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused ? "refused" : "dropped");
    Open(kWindow);
    drawable->layer->BlitRectOneShot = CopyAfterAModeChange;
    Paint(*drawable->backLeft, 1);
    const auto allocatedBefore = static_cast<ptrdiff_t>(BlockRequests().size());
    const auto freedBefore = frees();
    if (refused) {
      Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_REFUSED});
    } else {
      modeBeforeNextCopy = sim::DesktopMode{800, 600};
    }
    EXPECT_FALSE(IcdSaveDrawableMemory(*drawable));
    EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
    EXPECT_EQ(drawable->savedBack.handle, 0u);
    EXPECT_EQ(static_cast<ptrdiff_t>(BlockRequests().size()) - allocatedBefore, frees() - freedBefore);
    // Checked for the refusal alone: a display change may take the back buffer's memory, and its
    // picture is then not promised.
    if (refused) {
      EXPECT_EQ(WrongBackPixels(*drawable, 1), 0);
    }
  }
}

// A picture whose copy back the kernel refuses stays saved, and the next point that puts it back does.
TEST_F(DrawableTest, ARestoreThatTheKernelRefusesKeepsThePictureForTheNextTry) {
  Open(kWindow);
  GlContext& ctx = *drawable->contexts->context;
  Paint(*drawable->backLeft, 1);
  ASSERT_TRUE(IcdSaveDrawableMemory(*drawable));
  const uint32_t handle = drawable->savedBack.handle;
  Paint(*drawable->backLeft, 2);

  // Refuses the first copy back only; the second wait finds no refusal queued.
  Answer(ZRV_PKT_QBX_SUBMIT_BUFFER, {KIF_STATUS_REFUSED});
  IcdWaitForIdle(ctx);
  EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kSaved);
  EXPECT_EQ(drawable->savedBack.handle, handle);
  EXPECT_EQ(WrongBackPixels(*drawable, 2), 0);

  IcdWaitForIdle(ctx);
  EXPECT_EQ(drawable->memoryState, DrawableMemoryState::kNormal);
  EXPECT_EQ(WrongBackPixels(*drawable, 1), 0);
  const auto frees = Sent<BlockRequest>(PacketOf(MemoryService::kFreeBlock));
  // Counted over both tries: the failed one must not free the block that still holds the picture.
  EXPECT_EQ(std::ranges::count_if(frees, [&](const BlockRequest& r) { return r.handle == handle; }), 1);
}

TEST_F(DrawableTest, AnOverlaySwapLeavesTheMainPlaneAlone) {
  Open(kWindow);
  // The buffers are dropped before the overlay is switched on and the procedures are chosen again,
  // and the resize then allocates what the new set-up needs, the overlay back buffer included.
  KifFreeDrawableBuffers(*drawable);
  drawable->format->layerPlanes = 1;
  drawable->hasOverlay = drawable->swappingOverlay = true;
  KifInstallDrawableProcs(*drawable);
  ASSERT_TRUE(KifResizeDrawableBuffers(*drawable, drawable->width, drawable->height));

  Paint(*drawable->backLeft, 1);
  drawable->overlayBack.address[3] = std::byte{7};
  const sim::Image before = Screen();
  Swap();
  EXPECT_EQ(WrongPixels(before, {}, 1), 0);
  const DrawableBuffer& shared = OverlaySet().front;
  // The base is the start of the screen-sized overlay, not of the window, hence the window's
  // corner in the index: 30 rows down and 40 + 3 bytes in, at one byte a pixel.
  EXPECT_EQ(shared.base[kWindow.top * shared.pitchBytes + kWindow.left + 3], std::byte{7});
}

TEST_F(DrawableTest, TheLevelsOfAMipmappedPbufferFollowOneAnotherInsideItsBlock) {
  Open(kWindow);
  for (const auto& [generation, width, height] : {std::tuple{1, 256, 256}, {1, 2048, 1}, {2, 16, 16}, {2, 2, 64}}) {
    SCOPED_TRACE(width);
    PbufferRecord record{.drawable = drawable,
                         .width = width,
                         .height = height,
                         .mipmapTexture = 1,
                         .textureTarget = WGL_TEXTURE_2D_ARB};
    KifFreeDrawableBuffers(*drawable);
    drawable->generation = generation;
    KifMarkPbufferDrawable(*drawable, record);
    KifInstallDrawableProcs(*drawable);
    ASSERT_TRUE(KifResizeDrawableBuffers(*drawable, width, height));

    for (const DrawableBuffer* buffer : {drawable->frontLeft, drawable->stencil}) {
      size_t end = 0;
      // Each selection turns the drawable's buffers into that level, until a level past the last
      // is refused.
      for (int level = 0; KifSelectPbufferMipmapLevel(record, level); ++level) {
        EXPECT_GE(buffer->blockOffset, end) << level;
        // The last row counts its pixels and not its pitch: a level of 4 by 2 with a pitch of 64
        // ends 64 + 16 = 80 bytes after its start.
        end = buffer->blockOffset + buffer->pitchBytes * (buffer->height - 1) + buffer->width * 4;
      }
      EXPECT_EQ(buffer->height, 1);
      EXPECT_LE(end, buffer->blockBytes);
    }
    // The record dies with this round, so the drawable must not keep pointing at it.
    drawable->pbuffer = nullptr;
  }
}

TEST_F(DrawableTest, TheOffscreenFrontStartsAsTheWindowAndFollowsSwaps) {
  SetSetting("FrontEmulation", 1);
  Open(kWindow);
  Paint(*drawable->backLeft, 1);
  Swap();
  // Front emulation has no offscreen front until one is allocated; up to then the window on the
  // screen is the front.
  ASSERT_FALSE(drawable->frontLeft->HasMemory());

  ASSERT_EQ(KifAllocBackBuffer(*drawable), BufferAllocation::kAllocated);
  KifDrainDirectRing(*drawable->device);
  // (99, 79) is the last pixel of the 100 by 80 window, so the copy from the screen must have
  // reached the far corner.
  EXPECT_EQ(PixelOf(*drawable->frontLeft, 99, 79), Pattern(99, 79, 1));

  Paint(*drawable->backLeft, 2);
  Swap();
  const sim::Image before = Screen();
  EXPECT_EQ(PixelOf(*drawable->frontLeft, 7, 5), Pattern(7, 5, 2));

  Paint(*drawable->frontLeft, 3);
  EXPECT_TRUE(drawable->procs.PresentFront(*drawable));
  EXPECT_EQ(WrongPixels(before, kWindow, 3), 0);
}

TEST_F(DrawableTest, BuffersThatFellBackToSystemMemoryReturnWithTheNextSize) {
  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NO_LOCAL_MEMORY);
  Open(kWindow);
  // Buffers in system memory have no bit here, so the front alone counts as valid.
  EXPECT_EQ(drawable->validBuffers, SW_ACCESS_FRONT_LEFT);
  EXPECT_EQ(drawable->stencil->base, drawable->depth->base);
  EXPECT_EQ(drawable->procs.Swap, drawable->procs.SwapSystem);

  StopAnswering();
  ASSERT_TRUE(KifResizeDrawableBuffers(*drawable, 64, 64));
  EXPECT_EQ(drawable->validBuffers, SW_ACCESS_FRONT_LEFT | SW_ACCESS_BACK_LEFT | SW_ACCESS_DEPTH | SW_ACCESS_STENCIL);
  EXPECT_EQ(drawable->stencil->gpuAddress, drawable->depth->gpuAddress);
  EXPECT_EQ(drawable->procs.Swap, drawable->procs.SwapVideo);

  ASSERT_TRUE(KifResizeDrawableBuffers(*drawable, 64, 64));
  EXPECT_EQ(drawable->validBuffers, SW_ACCESS_FRONT_LEFT) << "An unchanged buffer loses its bit";
}

TEST_F(DrawableTest, AResizeWithoutAnyMemoryFailsCleanly) {
  Open(kWindow);
  // Both sources must fail: the kernel's blocks and the process memory that buffers fall back to.
  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NO_LOCAL_MEMORY);
  machine().faults().Fail(sim::Service::kUserAllocation);
  EXPECT_FALSE(KifResizeDrawableBuffers(*drawable, 64, 64));
  // Must be cleared on the failing path too, or the drawable would look as if the resize still
  // ran.
  EXPECT_FALSE(drawable->resizeInProgress);
  EXPECT_EQ(drawable->validBuffers, SW_ACCESS_FRONT_LEFT);
  EXPECT_THAT(machine().win32().files().TakeDebugOutput(), ::testing::HasSubstr("Mem: Update: Malloc failed"));
}

TEST_F(DrawableTest, BlockRequestsAreNarrowedStepByStepAndEnd) {
  Open(kWindow);
  const auto requestsAfter = [&](const DrawableBuffer& buffer, std::initializer_list<QbxStatus> answers) {
    sent.clear();
    Answer(PacketOf(MemoryService::kAllocateBlock), answers);
    BlockReply block;
    EXPECT_EQ(buffer.isDepth ? KifRequestDepthBlock(buffer, *drawable, {64, 64}, block)
                             : KifRequestColourBlock(buffer, *drawable, {64, 64}, SW_ACCESS_BACK_LEFT, block),
              std::rbegin(answers)[0]);
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    for (const BlockAllocRequest& request : BlockRequests())
      seen.emplace_back(request.flags, static_cast<uint32_t>(request.tiling));
    return seen;
  };

  DrawableBuffer screenSized = *drawable->backLeft;
  screenSized.isPrivate = false;
  // A missing tiled view clears the top flag bit, 0x84010D61 to 0x04010D61, and a refused tiling
  // then turns mode 2 into 1. The third failure has no remedy and is returned.
  EXPECT_THAT(requestsAfter(screenSized, {KIF_STATUS_NO_TILED_VIEW, KIF_STATUS_BAD_TILING, KIF_STATUS_FAILED}),
              ElementsAre(Pair(0x84010D61, 2), Pair(0x04010D61, 2), Pair(0x04010D61, 1)));

  drawable->generation = 2;
  // One step for each refusal: the compressed area costs 0x00100000, the hierarchical area
  // 0x00200000, and the lack of local memory turns the last digit from 1 to 6. A second lack of
  // memory ends it.
  EXPECT_THAT(requestsAfter(*drawable->depth, {KIF_STATUS_NO_COMPRESSED_AREA, KIF_STATUS_NO_HIERARCHICAL_AREA,
                                               KIF_STATUS_NO_LOCAL_MEMORY, KIF_STATUS_NO_LOCAL_MEMORY}),
              ElementsAre(Pair(0x80310861, 6), Pair(0x80210861, 6), Pair(0x80010861, 6), Pair(0x80010866, 6)));
}

TEST_F(DrawableTest, EachBufferAsksForTheBlockOfItsRole) {
  Open(kWindow);
  const auto flagsOf = [&](bool isPrivate, uint32_t bit) {
    DrawableBuffer buffer = *drawable->backLeft;
    buffer.isPrivate = isPrivate;
    sent.clear();
    BlockReply block;
    EXPECT_EQ(KifRequestColourBlock(buffer, *drawable, {64, 64}, bit, block), KIF_STATUS_OK);
    return BlockRequests().at(0).flags;
  };
  // A screen-sized block that is tiled asks for a linear view of itself as well.
  const struct {
    bool isPrivate;
    uint32_t bit;
    uint32_t flags;
  } colour[] = {
      {true, SW_ACCESS_FRONT_LEFT, 0x04010C61},  {false, SW_ACCESS_FRONT_LEFT, 0x84010661},
      {true, SW_ACCESS_BACK_LEFT, 0x04010661},   {false, SW_ACCESS_BACK_LEFT, 0x84010D61},
      {true, SW_ACCESS_FRONT_RIGHT, 0x04010C61}, {true, SW_ACCESS_BACK_RIGHT, 0x04010C61},
      {true, SW_ACCESS_AUX0, 0x04010661},
  };
  for (const auto& test : colour) EXPECT_EQ(flagsOf(test.isPrivate, test.bit), test.flags) << &test - colour;

  const auto depthTiling = [&](int generation, int32_t bytesPerPixel) {
    drawable->generation = generation;
    DrawableBuffer depth = *drawable->depth;
    depth.bytesPerPixel = bytesPerPixel;
    sent.clear();
    BlockReply block;
    EXPECT_EQ(KifRequestDepthBlock(depth, *drawable, {64, 64}, block), KIF_STATUS_OK);
    return static_cast<int>(BlockRequests().at(0).tiling);
  };
  // Generations 1 and 2 agree, 5 for 2-byte and 6 for 4-byte depth; the third has 8 and 4; the
  // fourth uses 1 for both.
  const struct {
    int generation;
    int32_t bytesPerPixel;
    int tiling;
  } depth[] = {{1, 2, 5}, {1, 4, 6}, {2, 2, 5}, {2, 4, 6}, {3, 2, 8}, {3, 4, 4}, {4, 2, 1}, {4, 4, 1}};
  for (const auto& test : depth) {
    EXPECT_EQ(depthTiling(test.generation, test.bytesPerPixel), test.tiling) << &test - depth;
  }
}

TEST_F(DrawableTest, AHeapThatStaysBusyEndsInSystemMemory) {
  SetSetting("OGLEnableSharedBackZ", 1);
  // The heap says not resident for ever, so the allocation must stop repeating on its own and fall
  // back to system memory.
  AlwaysAnswer(PacketOf(MemoryService::kAllocateBlock), KIF_STATUS_NOT_RESIDENT);
  Open(kWindow);
  EXPECT_TRUE(drawable->backLeft->HasMemory());
  EXPECT_FALSE(drawable->backLeft->inVideoMemory);
}

TEST_F(DrawableTest, TheThirdGenerationsWideBuffersAre4096WideAndUntiled) {
  Open(kWindow).generation = 3;
  BlockReply block;
  ASSERT_EQ(KifRequestColourBlock(*drawable->backLeft, *drawable, {2657, 8}, SW_ACCESS_BACK_LEFT, block),
            KIF_STATUS_OK);
  const BlockAllocRequest request = BlockRequests().at(0);
  // A width of 2657 is raised to 4096, the widest that is granted: 4097 is turned down below.
  EXPECT_EQ(request.width, 4096u);
  EXPECT_EQ(request.xOffset, 4352u);
  EXPECT_EQ(request.tiling, TilingMode::kLinear);
  EXPECT_NE(KifRequestColourBlock(*drawable->backLeft, *drawable, {4097, 8}, SW_ACCESS_BACK_LEFT, block),
            KIF_STATUS_OK);
}

class PageFlip : public DrawableTest {
 protected:
  void SetUp() override {
    Start();
    Open(kWholeScreen);
    // Starts from an unflipped state, so that the front buffer's address below is that of the
    // primary surface, by which the tests recognise a flip undone.
    KifUnflipPrimary(*drawable);
    KifEvaluatePageFlipping(*drawable);
    ASSERT_TRUE(drawable->flip.flippable);
    primary = drawable->frontLeft->gpuAddress;
  }

  uint32_t primary = 0;
};

TEST_F(PageFlip, AFullScreenSwapMovesTheDisplayStartAndLeavingPutsItBack) {
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    Paint(*drawable->backLeft, frame);
    executed.clear();
    Swap();
    EXPECT_EQ(WrongPixels({}, kWholeScreen, frame), 0);
    // One buffer of the two words that WriteFlip writes; a copy would take 12.
    EXPECT_THAT(executed, ElementsAre(::testing::SizeIs(2))) << "Nothing is copied";
  }
  // Front and back trade places at each flip, so after three the back buffer is at the primary
  // address, still holding frame 2.
  ASSERT_EQ(drawable->backLeft->gpuAddress, primary);

  // The first request for a command buffer is put off, which the unflip must overcome without
  // disturbing the begin mode of the current context.
  Answer(ZRV_PKT_QBX_ACQUIRE_BUFFER, {KIF_STATUS_RETRY});
  CurrentContext().validation->BeginMode = BeginState::kInsidePrimitive;
  EXPECT_TRUE(KifUnflipPrimary(*drawable));
  EXPECT_EQ(std::exchange(CurrentContext().validation->BeginMode, BeginState::kOutside), BeginState::kInsidePrimitive);
  EXPECT_EQ(drawable->frontLeft->gpuAddress, primary);
  // The primary is displayed again with the picture that it held, frame 2, and not the latest one,
  // frame 3.
  EXPECT_EQ(WrongPixels({}, kWholeScreen, 2), 0);
}

TEST_F(PageFlip, AFlipThatDoesNotHappenLeavesTheBuffersInTheirPlaces) {
  const std::pair<uint32_t, QbxStatus> failures[] = {{ZRV_PKT_QBX_ACQUIRE_BUFFER, KIF_STATUS_NO_DMA_BUFFER},
                                                     {ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_REFUSED},
                                                     {ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_FAILED},
                                                     {ZRV_PKT_QBX_SUBMIT_BUFFER, KIF_STATUS_SURFACE_LOST}};
  for (const auto& [function, answer] : failures) {
    Answer(function, {answer});
    // Starts at 1, so that a zero shows that the call itself reported no submission.
    Timestamp submitted = 1;
    KifFlipBuffers(*drawable, &submitted);
    EXPECT_EQ(submitted, 0u) << answer;
    EXPECT_FALSE(drawable->flip.flipped) << answer;
    EXPECT_EQ(drawable->frontLeft->gpuAddress, primary) << answer;
  }
}

TEST_F(PageFlip, TheSwapIntervalDecidesWhetherAFlipWaitsForTheRetrace) {
  for (const auto& [interval, immediate] : {std::pair{-3, 0x10000u}, {5, 0u}}) {
    ASSERT_TRUE(KifSetSwapInterval(interval));
    Swap();
    EXPECT_TRUE(drawable->flip.retraceWordsChanged);
    // Bit 0x10000 is set for the negative interval, which does not wait, and clear for the
    // positive one.
    EXPECT_EQ(drawable->flip.offsetControl[0] & 0x10000, immediate);
    Swap();
    // The words changed with the interval; a swap with the same one has nothing new to write.
    EXPECT_FALSE(drawable->flip.retraceWordsChanged);
  }
  // The 5 asked for was limited to 1.
  EXPECT_EQ(KifGetSwapInterval(), 1);
}

TEST_F(DrawableTest, AWindowOnePixelShortOfTheScreenNeverEntersFlipMode) {
  // 767 rows leave the bottom line of the screen uncovered, so a flip would replace pixels that
  // are not the window's.
  Open({0, 0, 1024, 767});
  KifEvaluatePageFlipping(*drawable);
  Swap();
  EXPECT_FALSE(drawable->flip.pageFlipMode);
  EXPECT_THAT(SentFunctions(), ::testing::Not(::testing::Contains(ZRV_PKT_SET_ENGINE_STATE)));
}

class TwoDisplays : public DrawableTest {
 protected:
  void SetUp() override {
    // The machine is described before Start, which builds it from config. The second display is
    // 800 by 600 and lies to the right of the first, from x = 1024.
    config.adapter.generation = sim::Generation::kG3;
    config.adapter.monitors = {{sim::Output::kCrt}, {sim::Output::kPanel}};
    config.secondMode = sim::DesktopMode{800, 600};
    Start();
  }
};

TEST_F(TwoDisplays, AWindowThatSpansBothIsShownOnEach) {
  // 44 of the window's 100 columns are on the first display and 56 on the second.
  const Rect window{980, 30, 1080, 110};
  Open(window);
  Paint(*drawable->backLeft, 1);
  const std::array before{Screen(0), Screen(1)};
  Swap();
  EXPECT_EQ(WrongPixels(before[0], window, 1, {}, 0), 0);
  // In the second display's coordinates the window starts at -44, so the display's column 0 must
  // show the window's column 44.
  EXPECT_EQ(WrongPixels(before[1], window.Moved(-1024, 0), 1, {}, 1), 0);
}

TEST_F(TwoDisplays, EachDisplayAddsTheControllerOfItsViewAndHasItsOwnOrigin) {
  sent.clear();
  EXPECT_EQ(KifQueryDisplayConfiguration(), MonitorConfiguration::kSpanning);
  EXPECT_EQ(std::ranges::count(SentFunctions(), VOX_ESC_GET_VIEW_CONTROLLERS), 2);

  const std::optional<POINT> second = KifGetWindowMonitorOrigin(OpenWindow(kWindow.Moved(1024, 0)));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->x, 1024);
  EXPECT_EQ(second->y, 0);
}

TEST_F(TwoDisplays, AWindowOnTheSecondIsShownOnlyThere) {
  Open(kWindow.Moved(1024, 0));
  Paint(*drawable->backLeft, 1);
  const std::array before{Screen(0), Screen(1)};
  Swap();
  EXPECT_EQ(WrongPixels(before[0], {}, 1, {}, 0), 0);
  EXPECT_EQ(WrongPixels(before[1], kWindow, 1, {}, 1), 0);
}

TEST(Supersampling, CoordinatesAreClampedOnTheWayInAndTheClampIsUndoneOnTheWayOut) {
  const auto drawable = std::make_unique<Drawable>();
  const auto map = [&](POINT point, SupersampleDirection direction) {
    const POINT mapped = KifMapToSupersampleCoords(*drawable, point, direction, {2.0f, 1.5f});
    return std::pair{mapped.x, mapped.y};
  };
  // 1500 * 2 is 3000 and stops at 2046, and 5 * 1.5 = 7.5 becomes 8. On the way back 2046 gives
  // 1024, not 2046 / 2 = 1023, and 8 / 1.5 = 5.33 becomes 5.
  EXPECT_THAT(map({1500, 5}, SupersampleDirection::kTo), Pair(2046, 8));
  EXPECT_THAT(map({2046, 8}, SupersampleDirection::kFrom), Pair(1024, 5));

  drawable->generation = 3;
  drawable->supersample = {.mode = 3, .enabled = true, .scale = {4.0f, 1.0f}, .colorPad = {2, 6}};
  // The width 101 is first raised to 104, then 8 is added, the sum of the pads 2 and 6, and the
  // result times 4 is 448. The height is scaled by 1 and keeps its 50.
  EXPECT_THAT(KifScaleToSupersample(*drawable, 101, 50), ::testing::FieldsAre(4 * (104 + 8), 50));
}

}  // namespace
}  // namespace zrv::test
