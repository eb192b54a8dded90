// A machine whose displays are plain memory behind a minimal display driver that offers the double modes of a spanned
// desktop, with our service's device key on the first display, and the hook library loaded into a process of its own.
#pragma once

#include <gmock/gmock.h>
#include <windows.h>
#include <winuser_placement.h>

#include <optional>
#include <string>

#include "platform/win32/win32.h"

namespace zrv::test {

inline constexpr char kHookSettings[] = R"(SOFTWARE\DENTROVA\QVLZEHOOKS)";
inline constexpr char kOurDeviceKey[] = R"(SYSTEM\CurrentControlSet\Services\zrvqvlze\Device0)";

class SpannedDesktopTest : public testing::Test {
 public:
  static RECT RectOf(HWND window);

 protected:
  // The desktop comes up in `mode` once the test calls Start, with the displays' keys in `deviceKeys`.
  SpannedDesktopTest();

  void SetSetting(const char* name, uint32_t value);
  void Start(sim::DesktopMode mode = {2560, 1024, 32, 60});
  // Loads the hook library into the installer's process and calls the export there, as the loader does.
  HHOOK Install(sim::Process& process, const char* exportName = "InitAppHooks");
  // A window of the calling thread, of the given style, shown unless the style says otherwise.
  HWND NewWindow(const RECT& rect, DWORD style, const char* className = "Plain");

  std::vector<std::string> deviceKeys = {kOurDeviceKey};
  sim::Machine machine{{.stage = sim::BootStage::kHardware}};
  sim::Process& installer = machine.CreateProcess("zrvhookld.exe");
  sim::Process& application = machine.CreateProcess("application.exe");
  std::optional<sim::Thread> applicationThread;
};

}  // namespace zrv::test
