// Runs the window-placement hook's loader on a desktop spanned across two screens, and shows what the hook does to a
// program's windows.
#include <windows.h>
#include <winuser_placement.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "platform/win32/engine/stand_in_display.h"
#include "platform/win32/win32.h"
#include "tools/zrvsim/commands.h"

namespace sim {
namespace {

constexpr char kSettingsKey[] = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
// The device key of a display of our miniport's service, as the video port names it.
constexpr char kDeviceKey[] = R"(SYSTEM\CurrentControlSet\Services\ZRVQVLZE\Device0)";
// Bounds the wait for the loader, which otherwise could keep the command waiting for ever if it
// neither hooked nor returned.
constexpr auto kPatience = std::chrono::seconds(30);

std::string Describe(const RECT& rect) {
  return "{" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) + ", " +
         std::to_string(rect.bottom) + "}";
}

// The rectangle starts as all zeros, which is what is printed if the call does not fill it.
RECT RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// CreateWindowA takes a size and not the far corner, so {1000, 50, 1400, 300} becomes 400 x 250 at
// (1000, 50).
HWND NewWindow(const RECT& rect, DWORD style, const char* className) {
  const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = className};
  RegisterClassA(&windowClass);
  return CreateWindowA(className, "", style, rect.left, rect.top, Width(rect), Height(rect), nullptr, nullptr, nullptr,
                       nullptr);
}

void Show(const char* what, const RECT& asked, HWND window) {
  std::cout << what << ' ' << Describe(asked) << " is placed at " << Describe(RectOf(window)) << '\n';
}

// A program of the desktop opens an ordinary window, a pop-up window and a window that it maximises.
void OpenWindows(const HookOptions& options) {
  const RECT ordinary = {1000, 50, 1400, 300};
  Show("An ordinary window", ordinary, NewWindow(ordinary, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Ordinary"));

  const RECT popUp = {1000, 100, 1600, 400};
  const HWND report = NewWindow(popUp, WS_POPUP, "Report");
  // The pop-up is created without WS_VISIBLE, so this is the call that shows it, and its rectangle
  // is read only afterwards.
  ShowWindow(report, SW_SHOW);
  Show("A pop-up window", popUp, report);

  const HWND maximized = NewWindow(ordinary, WS_OVERLAPPEDWINDOW | WS_VISIBLE, "Maximised");
  // The cursor has to be in place before the window is maximised, since its position picks the
  // screen to fill. The default x of 1500 lies in the right half of the default desktop, which is
  // 2560 wide.
  SetCursorPos(options.cursorX, options.cursorY);
  SendMessageA(maximized, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  ShowWindow(maximized, SW_MAXIMIZE);
  std::cout << "A window maximised with the cursor at (" << options.cursorX << ", " << options.cursorY << ") fills "
            << Describe(RectOf(maximized)) << '\n';
}

}  // namespace

int RunHookLoader(const HookOptions& options) {
  Machine machine({.stage = BootStage::kHardware});
  // The registry is filled before the display and the loader start, so that both find their keys
  // there.
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video0)", RegistryValue::Text(kDeviceKey));
  for (const auto& [name, value] : options.settings)
    machine.registry().Set(kSettingsKey, name, RegistryValue::Dword(value));
  StartStandInDisplay(machine.win32(), {options.mode}, {kDeviceKey});
  std::cout << "The desktop is one display of " << options.mode.width << " x " << options.mode.height << '\n';

  Process& loader = machine.CreateProcess("zrvhookld.exe");
  // Stays -1 for as long as WinMain has not returned; the wait and the branch after it both read
  // it that way.
  std::atomic<int> exitCode = -1;
  std::jthread loaderThread = loader.Spawn([&] {
    auto* winMain = loader.Load("zrvhookld").Find<decltype(WinMain)>("WinMain");
    exitCode = winMain != nullptr ? winMain(nullptr, nullptr, nullptr, SW_SHOWDEFAULT) : 1;
  });
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (machine.win32().messages().HooksForAllThreads() == 0 && exitCode == -1 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  int status = 0;
  if (exitCode != -1) {
    std::cout << "The hook loader gave up with exit code " << exitCode << '\n';
    status = exitCode;
  } else {
    std::cout << "The hook loader installed the hook for all threads and sleeps\n";
    // The windows belong to another process than the loader's, which is what a hook for all
    // threads has to reach. The loader is asked to end only after they have been opened.
    machine.CreateProcess("program.exe").Run([&] { OpenWindows(options); });
    loader.AskToEnd();
  }
  // The thread's function uses the loader process and writes the exit code, so it must have
  // finished before the process is exited.
  loaderThread.join();
  loader.Exit();
  if (status == 0) {
    std::cout << "Ending the loader removed its hook: " << machine.win32().messages().HooksForAllThreads()
              << " hooks are left\n";
  }
  RequireNoProblems(machine.ShutDown());
  return status;
}

}  // namespace sim
