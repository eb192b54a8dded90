// Several processes, each with its own copy of the driver, on one adapter.
#include <GL/gl.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/wgl_fixture.h"

namespace zrv::test {
namespace {

using Processes = WglTest;

// Answers how many swaps succeeded.
int DrawFrames(const WindowArea& area, int frames) {
  TestWindow window(area);
  const HGLRC context = window.SetFormat() ? wglCreateContext(window.dc()) : nullptr;
  if (!wglMakeCurrent(window.dc(), context)) return 0;
  int swaps = 0;
  for (int frame = 0; frame < frames; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    swaps += SwapBuffers(window.dc());
    window.Move({area.x, area.y, area.width + frame % 3, area.height});
  }
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(context);
  return swaps;
}

TEST_F(Processes, TwoThreadsInEachOfTwoProcessesDrawAndSwapAtOnce) {
  constexpr int kFrames = 20;
  Boot();
  sim::Process& other = machine().CreateProcess();
  std::atomic<int> swaps = 0;
  std::vector<std::jthread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.push_back((i < 2 ? process() : other).Spawn([&swaps, i] {
      swaps += DrawFrames({40 * i, 30, 48, 16}, kFrames);
    }));
  }
  threads.clear();
  EXPECT_EQ(swaps, 4 * kFrames);
}

TEST_F(Processes, OneThatDiesWithAContextCurrentLeavesTheOthersWorking) {
  Start();
  sim::Process& doomed = machine().CreateProcess();
  doomed.Run([&] {
    // A program that crashes destroys nothing.
    alignas(TestWindow) std::byte storage[sizeof(TestWindow)];
    TestWindow& window = *std::construct_at(reinterpret_cast<TestWindow*>(storage), WindowArea{200, 30});
    ASSERT_TRUE(window.SetFormat());
    ASSERT_TRUE(wglMakeCurrent(window.dc(), wglCreateContext(window.dc())));
    glClear(GL_COLOR_BUFFER_BIT);
    doomed.Crash();
  });
  doomed.Kill();
  EXPECT_EQ(DrawFrames({200, 30, 48, 16}, 2), 2);
}

}  // namespace
}  // namespace zrv::test
