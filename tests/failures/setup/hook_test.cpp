// The window-placement hook on a spanned desktop, with each module load and each hook installation failing once: the
// loader gives up, or the hook is missing, or a process passes it over for one message, and the next loader places
// every window again.
#include <gtest/gtest.h>
#include <windows.h>
#include <winuser_placement.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/win32/engine/stand_in_display.h"
#include "platform/win32/win32.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr char kHookSettings[] = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
constexpr char kOurDeviceKey[] = R"(SYSTEM\CurrentControlSet\Services\zrvqvlze\Device0)";
constexpr sim::DesktopMode kSpanned = {2560, 1024, 32, 60};
// How long a loader that neither gave up nor installed its hook is given: only one whose installation failed waits it
// out, since it sleeps without the hook.
constexpr auto kInstallTime = std::chrono::seconds(5);

sim::MachineConfig Hardware() {
  sim::MachineConfig config;
  config.stage = sim::BootStage::kHardware;
  return config;
}

bool IsAt(HWND window, const RECT& want) {
  RECT got{};
  GetWindowRect(window, &got);
  return got.left == want.left && got.top == want.top && got.right == want.right && got.bottom == want.bottom;
}

// The desktop spans two screens side by side, all three placement rules are on, and an application has a thread;
// each run starts the loader in a process of its own, shows the application's windows and ends the loader.
class PlaceWindows {
 public:
  explicit PlaceWindows(sim::Machine& machine) : machine_(machine) {
    machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video0)", sim::RegistryValue::Text("video"));
    machine.registry().Set(kHookSettings, "Windows", sim::RegistryValue::Dword(1));
    machine.registry().Set(kHookSettings, "FullScreen", sim::RegistryValue::Dword(1));
    machine.registry().Set(kHookSettings, "Reports", sim::RegistryValue::Dword(2));
    sim::StartStandInDisplay(machine.win32(), {kSpanned}, {kOurDeviceKey});
    application_.emplace(machine.CreateProcess("application.exe"));
    const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = "Plain"};
    RegisterClassA(&windowClass);
  }

  ~PlaceWindows() { application_.reset(); }

  bool Run() {
    sim::Process& installer = machine_.CreateProcess("zrvhookld.exe");
    std::atomic<bool> gaveUp = false;
    std::jthread loader = installer.Spawn([&] {
      try {
        auto* winMain = installer.Load("zrvhookld").Find<decltype(WinMain)>("WinMain");
        winMain(nullptr, nullptr, nullptr, 0);
      } catch (const sim::LoadError&) {
        // The program itself could not be loaded: it never ran.
      }
      gaveUp = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + kInstallTime;
    while (!gaveUp && machine_.win32().messages().HooksForAllThreads() == 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool installed = !gaveUp && machine_.win32().messages().HooksForAllThreads() == 1;
    const bool placed = installed && Placed();
    installer.AskToEnd();
    loader.join();
    installer.Exit();
    // The hook goes with the process that installed it.
    EXPECT_EQ(machine_.win32().messages().HooksForAllThreads(), 0u);
    return placed;
  }

 private:
  // A window shown across the seam, one maximised with the cursor in the right half, and a pop-up window shown
  // across the seam: whether each is where the rules place it.
  static bool Placed() {
    bool placed = true;
    const auto expect = [&](HWND window, const RECT& want) {
      placed = IsAt(window, want) && placed;
      DestroyWindow(window);
    };
    expect(CreateWindowA("Plain", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1000, 50, 400, 250, nullptr, nullptr, nullptr,
                         nullptr),
           {880, 50, 1280, 300});

    SetCursorPos(1500, 500);
    const HWND wide = CreateWindowA("Plain", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 1400, 100, 600, 400, nullptr,
                                    nullptr, nullptr, nullptr);
    SendMessageA(wide, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ShowWindow(wide, SW_MAXIMIZE);
    // The subclass that answered the size query has gone again: while it stays, no other window of the process is
    // maximised into a half.
    placed = GetWindowLongPtrA(wide, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(DefWindowProcA) && placed;
    expect(wide, {1280, 0, 2560, 1024});

    expect(CreateWindowA("Plain", "", WS_POPUP | WS_VISIBLE, 1000, 100, 600, 300, nullptr, nullptr, nullptr, nullptr),
           {1620, 362, 2220, 662});
    return placed;
  }

  sim::Machine& machine_;
  std::optional<sim::Thread> application_;
};

class HookFailures : public ::testing::TestWithParam<sim::Service> {};

TEST_P(HookFailures, LeaveTheWindowsAsTheyAreOrPlaceThemAndTheNextLoaderPlacesThem) {
  SweepFailures<PlaceWindows>(Hardware(), {GetParam()});
}

INSTANTIATE_TEST_SUITE_P(, HookFailures, ::testing::Values(sim::Service::kUserAllocation, sim::Service::kUserObject),
                         [](const auto& info) {
                           return info.param == sim::Service::kUserAllocation ? "UserAllocation" : "UserObject";
                         });

}  // namespace
}  // namespace zrv::test
