#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/opengl32/client_driver.h"
#include "platform/win32/win32.h"
#include "tests/maxplugin/max_host.h"

namespace zrv::test {
namespace {

using ::testing::HasSubstr;

class EveryBuild : public MaxHost, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryBuild, OpensFourViewportsOnTheProductsDriver) {
  Start(GetParam());
  OpenViewports(4);
  window(0).StartRendering(0, 0);

  const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  for (size_t i = 0; i < 4; ++i) {
    HostGraphicsWindow& each = window(i);
    EXPECT_EQ(each.GetInterfaceRevision(), 512);
    EXPECT_EQ(std::string(each.GetDriverString()), "ZRV Tessel Summitry v." + version);
    EXPECT_EQ(each.QueryCapability(13), 1) << "the driver's own element entry point";
    EXPECT_EQ(GetParent(each.GetWindowHandle()), parent());
    EXPECT_EQ(GetDlgCtrlID(each.GetWindowHandle()), 100 + static_cast<int>(i));
  }
  // The frame styles of the host's set-up record do not reach the child window.
  EXPECT_EQ(GetWindowLongA(window(1).GetWindowHandle(), GWL_STYLE) & (WS_BORDER | WS_THICKFRAME), 0);
  EXPECT_EQ(window(2).GetWidth(), 160);
  EXPECT_EQ(window(2).GetHeight(), 120);
}

INSTANTIATE_TEST_SUITE_P(Builds, EveryBuild, ::testing::Values("zrvmaxgl5", "zrvmaxgl4"));

// Running short of memory while the client driver loads says nothing of the renderer: that viewport is not opened,
// the host's settings still name this driver, and the next viewport probes again and is the driver's own.
TEST_F(MaxHost, ProbeShortOfMemoryKeepsTheHostOnThisDriver) {
  Start();
  machine().faults().Fail(sim::Service::kUserAllocation, 0, 1);
  EXPECT_EQ(OpenViewport(), nullptr);
  EXPECT_EQ(machine().faults().Heal(sim::Service::kUserAllocation), 1u);
  EXPECT_EQ(File(kHostIni), "");
  EXPECT_NE(OpenViewport(), nullptr);
  EXPECT_EQ(File(kHostIni), "");
}

// The same holds where the shortage is the display driver's: its first kernel allocation (the record of a process
// that it has not met) while the client driver loads, those that register the thread for the hardware lock, or an
// escape while the client driver reads its pixel formats.
TEST_F(MaxHost, DisplayDriverShortagesInTheProbeKeepTheHostOnThisDriver) {
  struct Shortage {
    const char* where;
    sim::Service service;
    uint64_t successes;
  };
  for (const Shortage& shortage : {Shortage{"loading the client driver", sim::Service::kKernelAllocation, 0},
                                   Shortage{"mapping the lock's wake-up event", sim::Service::kKernelAllocation, 2},
                                   Shortage{"recording the lock's thread", sim::Service::kKernelAllocation, 3},
                                   Shortage{"reading the pixel formats", sim::Service::kEscape, 4}}) {
    SCOPED_TRACE(shortage.where);
    Start();
    machine().faults().Fail(shortage.service, shortage.successes, 1);
    EXPECT_EQ(OpenViewport(), nullptr);
    EXPECT_EQ(machine().faults().Heal(shortage.service), 1u);
    EXPECT_EQ(File(kHostIni), "");
    EXPECT_NE(OpenViewport(), nullptr);
    EXPECT_EQ(File(kHostIni), "");
    ShutDown();
  }
}

TEST_F(MaxHost, ForeignRendererHandsTheHostToItsOwnDriverAtEveryCall) {
  // A machine whose OpenGL library finds no client driver of the product's.
  config.registry[std::string(sim::kOpenGlDriversKey) + "\\ZRVQVLWS"]["Dll"] = sim::RegistryValue::Text("missing");
  Start();
  EXPECT_EQ(OpenViewport(), nullptr);
  const std::string ini = File(kHostIni);
  EXPECT_THAT(ini, HasSubstr("[WindowState]"));
  EXPECT_THAT(ini, HasSubstr("GFXType=OpenGL"));
  EXPECT_THAT(ini, HasSubstr("GFXRenderer= SZB6.hdi"));
  EXPECT_THAT(ini, HasSubstr("GFXDevice=GDI6.hdi"));
  EXPECT_THAT(machine().win32().files().TakeDebugOutput(), HasSubstr("oglgfx.drv: GetGFXWindow \"Viewport 0\""));

  WriteFile(kHostIni, "");
  EXPECT_EQ(OpenViewport(), nullptr);
  EXPECT_THAT(File(kHostIni), HasSubstr("GFXDevice=GDI6.hdi"));
  EXPECT_THAT(machine().win32().files().TakeDebugOutput(), HasSubstr("oglgfx.drv: GetGFXWindow"));
}

TEST_F(MaxHost, StartRenderingGoesOnWithTheWindowsThatExist) {
  Start();
  OpenViewports(2);
  window(0).StartRendering(0, 0);
  // The initial state is on the first window's context now.
  GLint depthFunction = 0;
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunction);
  EXPECT_EQ(depthFunction, GL_LEQUAL);
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(MaxHost, EveryWindowStartsWithTheExtensionsState) {
  Start();
  OpenViewports(3);
  window(0).StartRendering(0, 0);
  // The second window is the one that finds the extensions; it keeps the state they give as the others do.
  for (size_t i = 0; i < 3; ++i) {
    GLint control = 0;
    window(i).CallWithContext([](void* out) { glGetIntegerv(GL_LIGHT_MODEL_COLOR_CONTROL, static_cast<GLint*>(out)); },
                              &control);
    EXPECT_EQ(control, GL_SEPARATE_SPECULAR_COLOR) << "window " << i;
  }
}

TEST_F(MaxHost, LaterWindowsShareTheFirstWindowsLists) {
  Start();
  OpenViewports(1);
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();
  OpenViewports(1);
  EXPECT_TRUE(glIsList(list)) << "on the second window's context";
}

TEST_F(MaxHost, WindowsShareWithALiveContextAfterTheFirstWent) {
  Start();
  OpenViewports(2);
  destroy_(windows_.front());
  windows_.erase(windows_.begin());
  window(0).SetViewport(0, 0, 10, 10);  // Makes the remaining window's context current.
  const GLuint list = glGenLists(1);
  glNewList(list, GL_COMPILE);
  glEndList();
  OpenViewports(1);
  EXPECT_TRUE(glIsList(list)) << "on the new window's context";
}

TEST_F(MaxHost, DestroyingAWindowDetachesItsChildWindowAndEndsItsThread) {
  Start();
  OpenViewports(2);
  HWND child = window(1).GetWindowHandle();
  destroy_(windows_.back());
  windows_.pop_back();
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(MaxHost, ClosingAWindowFreesItOnItsOwnThread) {
  Start();
  OpenViewports(2);
  HWND child = window(1).GetWindowHandle();
  EXPECT_TRUE(window(1).CloseWindow());
  windows_.pop_back();  // The window procedure frees it.
  // The window's own thread does it, in its own time.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (IsWindow(child) && std::chrono::steady_clock::now() < giveUp) {
    Sleep(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(MaxHost, WindowsOpenAgainAfterTheLastOneWent) {
  Start();
  OpenViewports(2);
  for (void* each : windows_) destroy_(each);
  windows_.clear();
  OpenViewports(2);
  EXPECT_EQ(window(1).QueryCapability(13), 1);
  GLuint list = glGenLists(1);
  EXPECT_NE(list, 0u) << "a live context is current";
}

TEST_F(MaxHost, HostValueSlotsIgnoreIndexesTheyDoNotHold) {
  Start();
  OpenViewports(1);
  HostGraphicsWindow& w = window(0);
  EXPECT_EQ(w.GetState11(), -1);
  EXPECT_EQ(w.GetState55(), 1);
  int size = 7;
  EXPECT_EQ(w.SetStageValue(1, 0), 1);
  EXPECT_EQ(w.QueryStageValueSize(1, &size), 0);
  EXPECT_EQ(size, 7) << "untouched when the value is 0";
  EXPECT_EQ(w.QueryStageValueSize(0, &size), 10);
  EXPECT_EQ(size, 10);
  for (int outside : {-1, 2, 1000}) {
    EXPECT_EQ(w.SetStageValue(outside, 5), 1);
    EXPECT_EQ(w.GetStageValue(outside), 0);
    EXPECT_EQ(w.QueryStageValueSize(outside, &size), 0);
  }
  EXPECT_EQ(w.GetStageValue(0), 1);
  EXPECT_EQ(w.GetStageRecord(-1, 0), 0);
  EXPECT_EQ(w.GetStageRecord(3, 0), 0);

  int calls = 0;
  w.CallWithContext(nullptr, &calls);
  w.CallWithContext([](void* count) { ++*static_cast<int*>(count); }, &calls);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

TEST_F(MaxHost, WindowWithoutAContextIsNoWindow) {
  Start();
  OpenViewports(1);
  // The driver can reach the display driver no more: the next window gets no context.
  machine().faults().Fail(sim::Service::kEscape, 0, sim::FaultInjector::kForever);
  EXPECT_EQ(OpenViewport(), nullptr);
  machine().faults().Heal(sim::Service::kEscape);
  ASSERT_NE(OpenViewport(), nullptr);
  EXPECT_EQ(window(1).QueryCapability(13), 1);
}

}  // namespace
}  // namespace zrv::test

namespace zrv::test {
namespace {

std::vector<UINT> parentMessages;

LRESULT CALLBACK RecordParentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER || message == WM_KEYDOWN) parentMessages.push_back(message);
  return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(MaxHost, HostMessagesWhileAWindowStartsAreServedOnceAWindowRuns) {
  Start();
  parentMessages.clear();
  SetWindowLongPtrA(parent(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordParentMessage));
  PostMessageA(parent(), WM_USER + 1, 0, 0);
  OpenViewports(1);
  EXPECT_THAT(parentMessages, ::testing::IsEmpty()) << "dropped while the first window starts";
  PostMessageA(parent(), WM_KEYDOWN, 0, 0);
  PostMessageA(parent(), WM_USER + 2, 0, 0);
  OpenViewports(1);
  EXPECT_THAT(parentMessages, ::testing::ElementsAre(WM_USER + 2));
}

}  // namespace
}  // namespace zrv::test
