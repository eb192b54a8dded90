/*
 * Drives contexts through the WGL calls on a simulated machine: creation, sharing, copying, moving
 * between windows and threads, and deletion, with state then read back through GL or from the
 * current context. The fixture's Start leaves a context current on a window of its own, so the
 * tests draw or add further windows and contexts straight after it. Adapter options and registry
 * settings are put in place before Start, because they are read while the machine and the context
 * are set up. Two tests repeat the set-up under injected failures until one round meets none.
 */
#include <gmock/gmock.h>

#include <array>
#include <latch>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/drawable/drawable.h"
#include "opengl/state/engine_settings.h"
#include "opengl/state/raster_path_settings.h"
#include "opengl/state/shader_settings.h"
#include "opengl/state/submission_settings.h"
#include "opengl/state/texture_settings.h"
#include "opengl/state/vertex_path_settings.h"
#include "opengl/state/video_memory.h"
#include "opengl/state/viewport_state.h"
#include "platform/kernel/kernel.h"
#include "platform/win32/base/memory.h"
#include "platform/win32/win32.h"
#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using Contexts = WglTest;
using gl::CurrentContext;

TEST_F(Contexts, EachKeepsItsOwnStateAndGetsItsFirstViewportFromItsFirstWindow) {
  Start();
  glEnable(GL_DEPTH_TEST);
  TestWindow other({200, 30, 90, 20});
  ASSERT_TRUE(other.SetFormat());
  // Created through the first window but made current on the other one first; it is the latter, 90
  // by 20, that gives the viewport.
  const HGLRC second = wglCreateContext(dc());
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "creation leaves the current context alone";

  ASSERT_TRUE(wglMakeCurrent(other.dc(), second));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  ASSERT_TRUE(wglMakeCurrent(dc(), second));
  // The context is on the first window by now, and the viewport has not followed it.
  EXPECT_EQ(CurrentContext().viewport->Viewport, (gl::WindowRect{0, 0, 90, 20}));
  EXPECT_TRUE(wglDeleteContext(second));
  // Deleting the context that is current also releases it from the thread.
  EXPECT_EQ(gl::CurrentContextOrNull(), nullptr);
}

// Window after window that gets a context, draws once and goes leaves the memory of the driver, of the display driver
// and of the kernel, and the window system's objects, as the first one left them.
TEST_F(Contexts, WindowAfterWindowWithAContextGivesEverythingBack) {
  Start();
  // One full life of a window and its context. A failed ASSERT leaves only this lambda, so the
  // caller goes on with the next round.
  const auto pair = [] {
    TestWindow window({200, 30, 64, 64});
    ASSERT_TRUE(window.SetFormat());
    const HGLRC made = wglCreateContext(window.dc());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(wglMakeCurrent(window.dc(), made));
    glClear(GL_COLOR_BUFFER_BIT);
    glRectf(-0.5f, -0.5f, 0.5f, 0.5f);
    SwapBuffers(window.dc());
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_TRUE(wglDeleteContext(made));
  };
  // One count for each owner of memory or objects, so that a failure tells which of them kept
  // something.
  struct Held {
    size_t driverBytes;
    size_t displayDriverBytes;
    size_t kernelResources;
    size_t windowSystemObjects;
  };
  const auto held = [this] {
    return Held{sim::LocalBytesHeld(process()), machine().win32().engine().LentBytes(),
                machine().kernel().ledger.Count(), machine().win32().gdi().ObjectCount()};
  };
  pair();  // what the first one fills, a cache or a list's room, may stay
  const Held before = held();
  // The counts must match exactly afterwards, so even one small block kept in a single round
  // shows.
  for (int i = 0; i < 100; ++i) pair();
  const Held after = held();
  EXPECT_EQ(after.driverBytes, before.driverBytes);
  EXPECT_EQ(after.displayDriverBytes, before.displayDriverBytes);
  EXPECT_EQ(after.kernelResources, before.kernelResources);
  EXPECT_EQ(after.windowSystemObjects, before.windowSystemObjects);
}

TEST_F(Contexts, NeedAWindowOfTheirOwnFormat) {
  Start();
  TestWindow other({200, 30, 64, 64});
  // No pixel format has been set for this window yet, so no context can be made for it.
  EXPECT_EQ(wglCreateContext(other.dc()), nullptr);

  PIXELFORMATDESCRIPTOR single = UsualPixelFormat();
  // A format without a back buffer differs from the one that the context was made for, so the two
  // cannot be joined.
  single.dwFlags &= ~PFD_DOUBLEBUFFER;
  ASSERT_TRUE(other.SetFormat(single));
  EXPECT_FALSE(wglMakeCurrent(other.dc(), context()));
  // The refusal must leave the context usable with its own window.
  EXPECT_TRUE(wglMakeCurrent(dc(), context()));
}

TEST_F(Contexts, CanBeCopiedIntoAndSharedBeforeTheyAreFirstCurrent) {
  Start();
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  const gl::SharedMemoryMapping* mapping = CurrentContext().videoMemory->mapping;
  const HGLRC second = wglCreateContext(dc());
  // The mask names the depth group alone: the depth test comes across, while face culling, enabled
  // in the same source, stays behind.
  ASSERT_TRUE(wglCopyContext(context(), second, GL_DEPTH_BUFFER_BIT));
  ASSERT_TRUE(wglShareLists(context(), second));
  // The source goes before the second context has ever been current, so neither the copied state
  // nor the shared memory may depend on it any longer.
  ASSERT_TRUE(wglDeleteContext(context()));

  ASSERT_TRUE(wglMakeCurrent(dc(), second));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  // The same mapping as the first context had: it is shared and outlives the context that used it
  // first.
  EXPECT_EQ(CurrentContext().videoMemory->mapping, mapping);
  // The driver frees this one when the process ends.
}

TEST_F(Contexts, SeveralThreadsMayJoinOneSourceAtOnce) {
  Start();
  constexpr int kJoining = 4;
  glNewList(1, GL_COMPILE);
  glPassThrough(7);
  glEndList();
  const HGLRC source = context();
  std::array<HGLRC, kJoining> joining{};
  for (HGLRC& each : joining) each = wglCreateContext(dc());

  // Holds each thread until all four have started, so that the calls to wglShareLists overlap as
  // far as possible.
  std::latch ready(kJoining);
  std::vector<std::jthread> threads;
  for (const HGLRC each : joining) {
    // The handle is captured by value because the loop variable ends with each pass; the captured
    // references stay valid until the threads are joined.
    threads.push_back(process().Spawn([&, each] {
      ready.arrive_and_wait();
      EXPECT_TRUE(wglShareLists(source, each));
    }));
  }
  // Destroying the threads joins them, so all the sharing is done before a joined context is made
  // current.
  threads.clear();

  const HDC windowDc = dc();
  for (const HGLRC each : joining) {
    ASSERT_TRUE(wglMakeCurrent(windowDc, each));
    EXPECT_TRUE(glIsList(1));
    // Defined only after the joining, so the source can find list 2 below only through a common
    // name space. An empty list counts as a list.
    glNewList(2, GL_COMPILE);
    glEndList();
  }
  ASSERT_TRUE(wglMakeCurrent(windowDc, source));
  EXPECT_TRUE(glIsList(2)) << "one name space for all five";
  for (const HGLRC each : joining) EXPECT_TRUE(wglDeleteContext(each));
}

TEST_F(Contexts, AThreadThatEndsGivesItsContextUp) {
  Start();
  const HDC windowDc = dc();
  // The context is still current on the main thread, so another thread may not take it.
  process().Run([&] { EXPECT_FALSE(wglMakeCurrent(windowDc, context())); });

  wglMakeCurrent(nullptr, nullptr);
  // This thread takes the released context and ends without releasing it.
  process().Run([&] {
    ASSERT_TRUE(wglMakeCurrent(windowDc, context()));
    glEnable(GL_BLEND);
  });
  // Works only if the ended thread gave the context up; the blending that it enabled is still set.
  ASSERT_TRUE(wglMakeCurrent(dc(), context()));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(Contexts, TheReadDrawableLastsUntilTheNextMakeCurrent) {
  Start();
  TestWindow source({200, 30, 32, 16});
  ASSERT_TRUE(source.SetFormat());
  // Draws to the fixture's window and reads from the other, whose height of 16 identifies the read
  // drawable below.
  ASSERT_TRUE(ext.wglMakeContextCurrentARB(dc(), source.dc(), context()));
  EXPECT_EQ(ext.wglGetCurrentReadDCARB(), source.dc());
  EXPECT_EQ(CurrentContext().readDrawable->backLeft->height, 16);

  ASSERT_TRUE(wglMakeCurrent(dc(), context()));
  // The plain call takes one device context for both roles, so reading returns to the window that
  // is drawn to.
  EXPECT_EQ(ext.wglGetCurrentReadDCARB(), dc());
}

TEST_F(Contexts, RunningOutOfMemoryAnywhereInTheSetUpLeavesNothingBehind) {
  Start();
  for (uint64_t successes = 0;; ++successes) {
    // A new window in every round, since Windows lets the pixel format of a window be set only
    // once.
    TestWindow other({200, 30, 64, 64});
    machine().faults().Fail(sim::Service::kUserAllocation, successes);
    const HGLRC second = other.SetFormat() ? wglCreateContext(other.dc()) : nullptr;
    const bool current = second && wglMakeCurrent(other.dc(), second);
    // True when no allocation was refused in this round, so that the whole set-up had what it
    // needed.
    const bool exhausted = machine().faults().Heal(sim::Service::kUserAllocation) == 0;
    // A context may exist although making it current failed, and it has to be deleted in that case
    // as well.
    if (second) {
      EXPECT_TRUE(wglDeleteContext(second));
    }
    if (!exhausted) continue;
    // With nothing refused, every step from the pixel format to the make-current must have worked.
    EXPECT_TRUE(current);
    break;
  }
}

// Each layer makes blocks of its own when it attaches, before the context's device is opened: a context whose set-up
// finds no memory for one of them, or has an escape refused, is refused and freed whole, on every generation. Each
// generation and service is a test of its own, so that they run side by side.
class LayerSetUps : public WglTest, public testing::WithParamInterface<std::tuple<sim::Generation, sim::Service>> {};

TEST_P(LayerSetUps, RunningOutOfMemoryOrEscapesAnywhereInALayersSetUpLeavesNothingBehind) {
  const auto [generation, service] = GetParam();
  config.adapter.generation = generation;
  Start();
  for (uint64_t successes = 0;; ++successes) {
    // Set after Start, so that the failures fall on the second context alone and the fixture's own
    // one is already complete.
    machine().faults().Fail(service, successes);
    const HGLRC second = wglCreateContext(dc());
    const bool exhausted = machine().faults().Heal(service) == 0;
    if (second) {
      EXPECT_TRUE(wglDeleteContext(second));
    }
    if (!exhausted) continue;
    EXPECT_NE(second, nullptr);
    break;
  }
}

// Gives names such as G3Escapes; the test library needs them unique and made of letters, digits
// and underscores.
std::string NameOfSetUp(const testing::TestParamInfo<std::tuple<sim::Generation, sim::Service>>& info) {
  const auto [generation, service] = info.param;
  return "G" + std::to_string(static_cast<int>(generation)) +
         (service == sim::Service::kEscape ? "Escapes" : "UserAllocations");
}

// Four generations with two services each make eight tests.
INSTANTIATE_TEST_SUITE_P(, LayerSetUps,
                         testing::Combine(testing::Values(sim::Generation::kG1, sim::Generation::kG2,
                                                          sim::Generation::kG3, sim::Generation::kG4),
                                          testing::Values(sim::Service::kUserAllocation, sim::Service::kEscape)),
                         NameOfSetUp);

TEST_F(Contexts, KeepEveryPartOfTheSettingsThatTheRegistryGave) {
  // One setting of each part, each read as on; a part that creation did not copy would read as off.
  Set(gl::setting::kNoBatchEmitters, 1);
  Set(gl::setting::kFastClear, 1);
  Set(gl::setting::kPooledBuffers, 1);
  Set(gl::setting::kTextureMicroTiling, 1);
  Set(gl::setting::kEarlyDepthTest, 1);
  Set(gl::setting::kShaderPreOptimize, 1);
  Start();

  // Each expectation reads a different settings structure, so a new structure needs a setting
  // above and a line here.
  const gl::GlContext& ctx = CurrentContext();
  EXPECT_TRUE(ctx.vertexPathSettings->noBatchEmitters);
  EXPECT_TRUE(ctx.rasterPathSettings->fastClear);
  EXPECT_TRUE(ctx.submissionSettings->pooledBuffers);
  EXPECT_TRUE(ctx.textureSettings->textureMicroTiling);
  EXPECT_TRUE(ctx.engineSettings->earlyDepthTest);
  EXPECT_TRUE(ctx.shaderSettings->vertexShaderPreOptimize);
}

TEST_F(Contexts, PrivateSettingsOverrideThePublicOnesThatTheyFollow) {
  Set(gl::setting::kTextureOpt, 3);
  // The general texture option is 3, and the RGB compression takes that value; the RGBA
  // compression has a value of its own, 0, which wins.
  Set(gl::setting::kAutoCompressRgba, 0);
  Set(gl::setting::kFastTrilinear, 99);
  // Puts a private setting's name under the device's public OpenGL key, where it must have no
  // effect.
  std::string noClear = "OpenGL\\";
  noClear += gl::setting::kNoClear.name;
  SetDeviceValue(noClear, 1);
  Start();

  const gl::TextureSettings& settings = *CurrentContext().textureSettings;
  EXPECT_EQ(settings.autoCompressRgb, 3);
  EXPECT_EQ(settings.autoCompressRgba, 0);
  EXPECT_FALSE(settings.textures32Bit);
  EXPECT_EQ(settings.averageColors, 31);
  EXPECT_FALSE(CurrentContext().engineSettings->NoClearSetting) << "a private setting is not read from the public key";
}

TEST_F(Contexts, TheProfileChoosesAmongTheVariantsOfASetting) {
  SetDeviceValue("OpenGL\\OGLMaxAnisotropy", 2);
  SetDeviceValue("OpenGL\\OGLMaxAnisotropy_Quality", 16);
  // Performance set 1 takes the plain value, 2; set 0 takes the one with the _Quality suffix, 16.
  // Both values stay in the registry across the restarts, and each restart makes the driver choose
  // again.
  for (const auto& [performance, anisotropy] : {std::pair{1, 2.0f}, {0, 16.0f}}) {
    ShutDown();
    Set(gl::setting::kPerfSet, performance);
    Start();
    EXPECT_EQ(CurrentContext().textureSettings->forcedAnisotropy, anisotropy);
  }
}

// The renderer names the third-generation board that the card's configuration register reports.
TEST_F(Contexts, TheThirdGenerationsRendererNamesTheBoardThatTheCardReports) {
  config.adapter.generation = sim::Generation::kG3;
  Start();
  const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  EXPECT_THAT(renderer, ::testing::StartsWith("Tessel Q7"));
}

TEST_F(Contexts, TheSwapIntervalIsZeroOrOne) {
  Start();
  // Values outside the range are moved to its nearest end and the call still succeeds: -3 becomes
  // 0 and 5 becomes 1.
  for (const auto& [asked, stored] : {std::pair{-3, 0}, {5, 1}}) {
    EXPECT_TRUE(ext.wglSwapIntervalEXT(asked));
    EXPECT_EQ(ext.wglGetSwapIntervalEXT(), stored);
  }
  wglMakeCurrent(nullptr, nullptr);
  EXPECT_FALSE(ext.wglSwapIntervalEXT(0));
  // The extension string depends on the device context passed in, so it is available without a
  // current context.
  EXPECT_NE(ext.wglGetExtensionsStringARB(dc()), nullptr);
}

}  // namespace
}  // namespace zrv::test
