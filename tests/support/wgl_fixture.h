// The whole stack as an application sees it: a booted machine, a process, a window and a WGL context.
// A test program that uses it lists the modules and links no driver: zrv_test(NAME MODULES zrvmini zrvdisp zrvogl).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string_view>

#include "opengl/services/settings.h"
#include "opengl/state/dispatch_table.h"
#include "platform/adapter/image.h"
#include "platform/machine/machine.h"

namespace zrv::test {

// Double-buffered RGBA with 24 depth bits and 8 stencil bits.
PIXELFORMATDESCRIPTOR UsualPixelFormat();

struct WindowArea {
  int x = 40;
  int y = 30;
  int width = 64;
  int height = 64;
};

// A visible window without a frame, destroyed with the object.
class TestWindow {
 public:
  explicit TestWindow(const WindowArea& area = {});
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  ~TestWindow();

  bool SetFormat(const PIXELFORMATDESCRIPTOR& wanted = UsualPixelFormat());
  void Move(const WindowArea& area);

  HWND handle() const { return window_; }
  HDC dc() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

class WglTest : public ::testing::Test {
 protected:
  WglTest();

  // Fails the test on any fault or leak.
  void TearDown() override { ShutDown(); }

  // A driver setting, where the driver looks for it. Most are read when a drawable or a context is created.
  void Set(const gl::Setting& setting, int32_t value);
  // A value of the adapter's own key, such as "Capabilities". A backslash leads to a subkey.
  void SetDeviceValue(std::string_view name, int32_t value);

  // Boots from `config`, and makes the calling thread one of a new process.
  void Boot();
  // Boots unless that is done, and makes a new context current on a new window.
  void Start(const WindowArea& area = {}, const PIXELFORMATDESCRIPTOR& format = UsualPixelFormat());
  void ShutDown();

  sim::Machine& machine() { return machine_.value(); }
  sim::Process& process() { return thread_.value().Owner(); }
  TestWindow& window() { return window_.value(); }
  HDC dc() { return window().dc(); }
  HGLRC context() const { return context_; }

  // What the first monitor shows: all of it, or the window's client area.
  sim::Image Screen();
  sim::Image WindowImage();

  sim::MachineConfig config;  // A first-generation board unless the test says otherwise.
  // When not 0, Start gives the window the first format that keeps this many samples of each pixel, which a program
  // finds through a context of a plain format, as it must.
  int samples = 0;
  gl::DispatchTable ext;  // After Start: what wglGetProcAddress answers for each extension command.

 private:
  void MakeContext();

  std::optional<sim::Machine> machine_;
  std::optional<sim::Thread> thread_;
  std::optional<TestWindow> window_;
  HGLRC context_ = nullptr;
};

}  // namespace zrv::test
