#include <chrono>
#include <thread>

#include "tests/setup/hook/spanned_desktop.h"

namespace zrv::test {
namespace {

using HookLoader = SpannedDesktopTest;

int RunLoader(sim::Process& process) {
  int exitCode = -1;
  process.Run([&] {
    auto* winMain = process.Load("zrvhookld").Find<decltype(WinMain)>("WinMain");
    exitCode = winMain(nullptr, nullptr, nullptr, 0);
  });
  return exitCode;
}

TEST_F(HookLoader, GivesUpWithoutOurDisplay) {
  deviceKeys = {R"(SYSTEM\CurrentControlSet\Services\other\Device0)"};
  Start();
  EXPECT_EQ(RunLoader(installer), 1);
  EXPECT_EQ(machine.win32().messages().HooksForAllThreads(), 0u);
}

TEST_F(HookLoader, KeepsTheHookInstalledUntilItsProcessIsEnded) {
  SetSetting("Windows", 1);
  Start();
  std::jthread loader = installer.Spawn([&] {
    auto* winMain = installer.Load("zrvhookld").Find<decltype(WinMain)>("WinMain");
    winMain(nullptr, nullptr, nullptr, 0);
    ADD_FAILURE() << "the loader returned";
  });
  for (int tries = 0; tries < 10000 && machine.win32().messages().HooksForAllThreads() == 0; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(machine.win32().messages().HooksForAllThreads(), 1u);

  const HWND window = NewWindow({1000, 50, 1400, 300}, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  EXPECT_EQ(RectOf(window).left, 880);

  installer.AskToEnd();
  loader.join();
  installer.Exit();
  EXPECT_EQ(machine.win32().messages().HooksForAllThreads(), 0u);
  SetWindowPos(window, nullptr, 1000, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(RectOf(window).left, 1000);
}

}  // namespace
}  // namespace zrv::test
