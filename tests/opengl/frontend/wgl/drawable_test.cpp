#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/buffer_set.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/proc_slots.h"
#include "platform/adapter/adapter.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using ::testing::Each;

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// Paints with the processor, as the software rasteriser does, so that nothing but the drawable is under test.
void Paint(gl::SwColorBufferRecord gl::SwBufferSet::*which, uint32_t color) {
  gl::GlContext& ctx = gl::CurrentContext();
  ctx.procs->FlushForCpuAccess(ctx);
  ctx.procs->BeginDrawBufferAccessProc(ctx);
  const gl::DrawableBuffer& buffer = *((*ctx.buffers).*which).buffer;
  for (int y = 0; y < ctx.drawable->height; ++y) {
    std::fill_n(reinterpret_cast<uint32_t*>(buffer.address + y * buffer.pitchBytes), ctx.drawable->width, color);
  }
  ctx.procs->EndDrawBufferAccessProc(ctx);
}

// The card of the machine under test, which runs what has been submitted when asked.
sim::Adapter* card = nullptr;

// Fills a buffer's pixels inside the drawable with a pattern before its block is freed, once the card has run what was
// submitted: a block that is handed out again at the same place then shows nothing of the picture that it held.
void ScrubBeforeFree(gl::DrawableBuffer& buffer, gl::Drawable& drawable) {
  card->Run();
  if (buffer.address == nullptr || !buffer.inVideoMemory) return;
  const auto rowBytes = static_cast<size_t>(std::min(drawable.width, buffer.width) * buffer.bytesPerPixel);
  for (int32_t y = 0; y < std::min(drawable.height, buffer.height); ++y) {
    std::memset(buffer.address + ptrdiff_t{y} * buffer.pitchBytes, 0x5C, rowBytes);
  }
}

class Drawables : public WglTest {
 protected:
  void ShowFrame(uint32_t color) {
    Paint(&gl::SwBufferSet::backLeft, color);
    EXPECT_TRUE(SwapBuffers(dc()));
  }

  size_t CountOnScreen(uint32_t color) { return std::ranges::count(Screen().pixels, color); }
};

TEST_F(Drawables, ASwapFillsTheWindowWhereverItIsAndWhateverItsSize) {
  for (const int sharedBuffers : {0, 1}) {
    ShutDown();
    Set(gl::setting::kEnableSharedBackZ, sharedBuffers);
    Start();
    uint32_t color = kRed;
    for (const WindowArea area : {WindowArea{}, {300, 200, 64, 64}, {300, 200, 150, 90}, {10, 500, 7, 3}}) {
      window().Move(area);
      ShowFrame(++color);
      EXPECT_THAT(WindowImage().pixels, Each(color));
      EXPECT_EQ(CountOnScreen(color), area.width * area.height);
    }
  }
}

TEST_F(Drawables, AFrameSurvivesAMoveOfItsWindow) {
  Set(gl::setting::kEnableSharedBackZ, 1);
  Start();
  Paint(&gl::SwBufferSet::backLeft, kRed);
  window().Move({50, 45, 64, 64});
  ASSERT_TRUE(SwapBuffers(dc()));
  EXPECT_THAT(WindowImage().pixels, Each(kRed));
}

TEST_F(Drawables, ASwapLeavesWhatCoversTheWindowAlone) {
  Start({-14, 0, 64, 64});
  const TestWindow cover({10, 10, 20, 20});
  ShowFrame(kRed);
  EXPECT_EQ(CountOnScreen(kRed), 50 * 64 - 20 * 20);

  ShowWindow(window().handle(), SW_HIDE);
  ShowFrame(kGreen);
  EXPECT_EQ(CountOnScreen(kGreen), 0);
}

TEST_F(Drawables, AnEmulatedFrontBufferIsShownByAFlush) {
  Set(gl::setting::kFrontEmulation, 1);
  Start();
  glDrawBuffer(GL_FRONT);
  Paint(&gl::SwBufferSet::frontLeft, kGreen);
  glFlush();
  EXPECT_THAT(WindowImage().pixels, Each(kGreen));
}

TEST_F(Drawables, DrawingGoesOnAfterAModeChange) {
  Start();
  ShowFrame(kRed);
  DEVMODEA mode{};
  mode.dmSize = sizeof mode;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  mode.dmPelsWidth = 800;
  mode.dmPelsHeight = 600;
  ASSERT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);

  ShowFrame(kRed);  // The frame that finds the change may be lost.
  ShowFrame(kGreen);
  EXPECT_EQ(Screen().width, 800);
  EXPECT_THAT(WindowImage().pixels, Each(kGreen));
}

// The swap that finds a mode change shows nothing, but the picture drawn before it stays in the back buffer, on every
// generation, whether the back buffer is the window's own or part of the screen-sized one: the next swap shows it.
TEST_F(Drawables, APictureInTheBackBufferOutlivesAModeChange) {
  for (const sim::Generation generation :
       {sim::Generation::kG1, sim::Generation::kG2, sim::Generation::kG3, sim::Generation::kG4}) {
    for (const int sharedBuffers : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "generation " << static_cast<int>(generation) << ", screen-sized back "
                                      << sharedBuffers);
      ShutDown();
      config.adapter.generation = generation;
      Set(gl::setting::kEnableSharedBackZ, sharedBuffers);
      Start();
      card = &machine().adapter();
      gl::CurrentContext().drawable->preFree = ScrubBeforeFree;
      glClearColor(1, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
      DEVMODEA mode{};
      mode.dmSize = sizeof mode;
      mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
      mode.dmPelsWidth = 800;
      mode.dmPelsHeight = 600;
      ASSERT_EQ(ChangeDisplaySettingsA(&mode, 0), DISP_CHANGE_SUCCESSFUL);

      EXPECT_TRUE(SwapBuffers(dc()));
      EXPECT_TRUE(SwapBuffers(dc()));
      EXPECT_EQ(Screen().width, 800);
      EXPECT_THAT(WindowImage().pixels, Each(kRed));
    }
  }
}

TEST_F(Drawables, AFullScreenWindowShowsEveryFrameAndGivesTheDesktopBack) {
  config.mode.width = 640;
  config.mode.height = 480;
  Start({0, 0, 640, 480});
  for (const uint32_t color : {kRed, kGreen, kRed + 1}) {
    ShowFrame(color);
    EXPECT_EQ(CountOnScreen(color), 640 * 480);
  }
  window().Move({});
  ShowFrame(kGreen + 1);
  EXPECT_EQ(CountOnScreen(kGreen + 1), 64 * 64);
}

TEST_F(Drawables, AContextOutlivesItsWindow) {
  Start();
  DestroyWindow(window().handle());
  glViewport(0, 0, 10, 10);
  Paint(&gl::SwBufferSet::backLeft, kRed);
  glFinish();
  EXPECT_FALSE(SwapBuffers(dc()));

  TestWindow next;
  ASSERT_TRUE(next.SetFormat());
  ASSERT_TRUE(wglMakeCurrent(next.dc(), context()));
  Paint(&gl::SwBufferSet::backLeft, kGreen);
  EXPECT_TRUE(SwapBuffers(next.dc()));
  EXPECT_EQ(CountOnScreen(kGreen), 64 * 64);
}

}  // namespace
}  // namespace zrv::test
