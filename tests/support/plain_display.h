// A machine whose two displays are plain memory behind a minimal display driver, for tests of the platform itself.
#pragma once

#include <gmock/gmock.h>
#include <winddi.h>

#include <string>
#include <vector>

#include "platform/win32/win32.h"

namespace zrv::test {

class PlainDisplayTest : public testing::Test {
 public:
  static constexpr sim::DesktopMode kMode = {64, 48, 32, 60};
  static constexpr sim::DesktopMode kLargerMode = {80, 60, 32, 60};
  // The driver lists it, but cannot make its surface.
  static constexpr sim::DesktopMode kBrokenMode = {96, 72, 32, 60};

  // Escapes. One answers the width of the display that got it; the other runs `onEscape`.
  static constexpr int kWidthEscape = 0x9000;
  static constexpr int kCustomEscape = 0x9001;

  static inline std::vector<std::string> driverCalls;
  static inline std::function<void(SURFOBJ&)> onEscape;

 protected:
  PlainDisplayTest();

  // Runs the body inside the display driver.
  static void InDriver(std::function<void(SURFOBJ&)> body);
  // As 0xRRGGBB, on the primary display.
  static uint32_t PixelAt(int x, int y);
  static HWND ShowNewWindow(const RECT& rect, WNDPROC procedure = DefWindowProcA, HWND parent = nullptr);
  static void PumpMessages();

  sim::Machine machine{{.stage = sim::BootStage::kHardware, .mode = kMode}};
  sim::Process& process = machine.CreateProcess("first.exe");
  sim::Process& other = machine.CreateProcess("second.exe");
  sim::Thread mainThread{process};
};

}  // namespace zrv::test
