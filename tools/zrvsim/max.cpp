// Loads a build of the modelling host's viewport driver into a stand-in host, opens its four viewports on a small
// scene and saves what the card scans out.
#include <windows.h>

#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/adapter/adapter.h"
#include "platform/machine/machine.h"
#include "platform/win32/win32.h"
#include "tools/zrvsim/commands.h"
#include "tools/zrvsim/max_scene.h"
#include "tools/zrvsim/png_file.h"

namespace sim {

bool ShowOlderScene(void* getWindow, HWND parent, const std::function<void()>& look);

int ShowMaxViewports(const BoardOptions& board, const MaxOptions& options) {
  Machine machine(DescribeBoard(board));
  std::optional<Image> screen;
  bool shown = false;
  machine.CreateProcess(R"(C:\3dsmax\3dsmax.exe)").Run([&] {
    const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = "HostMain"};
    RegisterClassA(&windowClass);
    HWND parent = CreateWindowExA(0, "HostMain", "3ds", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                  2 * max_scene::kViewportWidth, 2 * max_scene::kViewportHeight, nullptr, nullptr,
                                  nullptr, nullptr);
    HMODULE module = LoadLibraryA(options.build.c_str());
    void* getWindow = module != nullptr ? reinterpret_cast<void*>(GetProcAddress(module, "GetGFXWindow")) : nullptr;
    if (getWindow != nullptr) {
      const auto look = [&] { screen = machine.adapter().ScanOut(); };
      shown = options.build == "zrvmaxgl3"
                  ? ShowOlderScene(getWindow, parent, look)
                  : max_scene::ShowScene(reinterpret_cast<GetGFXWindowProc>(getWindow), parent, look);
    }
    DestroyWindow(parent);
  });
  const std::string said = machine.win32().files().TakeDebugOutput();
  RequireNoProblems(machine.ShutDown());
  if (!shown) {
    // The plug-in tells the debugger why it handed the host over to the host's own driver.
    std::string why;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with(options.build)) why += "\n" + line;
    }
    throw std::runtime_error(options.build + " gave the host no viewport windows" +
                             (why.empty() ? std::string() : ":" + why));
  }
  std::cout << options.build << " drew the four viewports\n";
  if (!options.screenshotFile.empty() && screen) WritePng(*screen, options.screenshotFile);
  return 0;
}

}  // namespace sim
