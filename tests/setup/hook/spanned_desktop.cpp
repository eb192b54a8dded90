#include "tests/setup/hook/spanned_desktop.h"

#include "platform/win32/engine/stand_in_display.h"

namespace zrv::test {

SpannedDesktopTest::SpannedDesktopTest() {
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video0)", sim::RegistryValue::Text("video"));
}

void SpannedDesktopTest::SetSetting(const char* name, uint32_t value) {
  machine.registry().Set(kHookSettings, name, sim::RegistryValue::Dword(value));
}

void SpannedDesktopTest::Start(sim::DesktopMode mode) {
  sim::StartStandInDisplay(machine.win32(), {mode, {2560, 1024, 32, 60}, {1280, 2048, 32, 60}}, deviceKeys);
  applicationThread.emplace(application);
}

HHOOK SpannedDesktopTest::Install(sim::Process& process, const char* exportName) {
  HHOOK hook = nullptr;
  process.Run([&] {
    const HMODULE library = LoadLibraryA("ZRVHOOK.DLL");
    ASSERT_NE(library, nullptr);
    const auto init = reinterpret_cast<HHOOK (*)()>(GetProcAddress(library, exportName));
    ASSERT_NE(init, nullptr);
    hook = init();
  });
  return hook;
}

HWND SpannedDesktopTest::NewWindow(const RECT& rect, DWORD style, const char* className) {
  const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = className};
  RegisterClassA(&windowClass);
  return CreateWindowA(className, "", style, rect.left, rect.top, sim::Width(rect), sim::Height(rect), nullptr, nullptr,
                       nullptr, nullptr);
}

RECT SpannedDesktopTest::RectOf(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

}  // namespace zrv::test
