/*
 * Brings up the simulated machine, a window and a GL context, and takes them down in reverse.
 * Values set before Boot go into `config`, later ones into the running machine's registry. Start
 * boots if needed and may build its window twice, the second time for a multisample format. Screen
 * and WindowImage then read back what the adapter scans out.
 */
#include "tests/support/wgl_fixture.h"

#include <GL/wglext.h>
#include <gmock/gmock.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/adapter/adapter.h"
#include "platform/kernel/video_port.h"

namespace zrv::test {
namespace {

constexpr char kWindowClass[] = "TestWindow";

// Throws rather than asserts, so that a failed step ends the test from any depth of helper.
void Require(bool done, const char* step) {
  if (!done) throw std::runtime_error(std::string(step) + " failed with error " + std::to_string(GetLastError()));
}

HWND CreateTestWindow(const WindowArea& area) {
  WNDCLASSA windowClass{};
  // Gives the window one device context for its whole life, so the DC that TestWindow keeps stays
  // tied to its pixel format.
  windowClass.style = CS_OWNDC;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);  // Only the first call of a process succeeds.

  const HWND window = CreateWindowExA(0, kWindowClass, "", WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, area.x, area.y,
                                      area.width, area.height, nullptr, nullptr, nullptr, nullptr);
  Require(window != nullptr, "CreateWindowEx");
  return window;
}

gl::DispatchTable LoadExtensions() {
  gl::DispatchTable table;
// Left empty so that the list yields assignments for the ZRV_COMMAND entries alone.
#define GL_COMMAND(result, name, parameters, arguments)
#define ZRV_COMMAND(result, name, parameters, arguments) \
  table.name = reinterpret_cast<decltype(table.name)>(wglGetProcAddress(#name));
#include "opengl/state/commands.inc"
  return table;
}

}  // namespace

PIXELFORMATDESCRIPTOR UsualPixelFormat() {
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cDepthBits = 24;
  format.cStencilBits = 8;
  return format;
}

TestWindow::TestWindow(const WindowArea& area) : window_(CreateTestWindow(area)), dc_(GetDC(window_)) {}

TestWindow::~TestWindow() {
  ReleaseDC(window_, dc_);
  DestroyWindow(window_);
}

bool TestWindow::SetFormat(const PIXELFORMATDESCRIPTOR& wanted) {
  // If no format matches, ChoosePixelFormat gives 0 and SetPixelFormat then answers false.
  return SetPixelFormat(dc_, ChoosePixelFormat(dc_, &wanted), &wanted);
}

void TestWindow::Move(const WindowArea& area) { MoveWindow(window_, area.x, area.y, area.width, area.height, FALSE); }

WglTest::WglTest() { config.adapter.generation = sim::Generation::kG1; }

void WglTest::Set(const gl::Setting& setting, int32_t value) {
  const std::string key = setting.scope == gl::SettingScope::kPublic ? "OpenGL\\" : "OpenGL\\Private\\";
  SetDeviceValue(key + setting.name, value);
}

void WglTest::SetDeviceValue(std::string_view name, int32_t value) {
  const std::string path = sim::View::KeyPathOf(0) + "\\" + std::string(name);
  // Splits at the last backslash, so "OpenGL\Private\Name" puts "OpenGL\Private" into the key and
  // leaves "Name" as the value.
  const size_t split = path.rfind('\\');
  const auto dword = sim::RegistryValue::Dword(static_cast<uint32_t>(value));
  if (machine_) {
    // This does not reach `config`, so a later Boot starts without the value.
    machine().registry().Set(path.substr(0, split), path.substr(split + 1), dword);
  } else {
    config.registry[path.substr(0, split)][path.substr(split + 1)] = dword;
  }
}

void WglTest::Boot() {
  // Ends any earlier machine, which lets a test boot again.
  ShutDown();
  machine_.emplace(config);
  thread_.emplace(machine().CreateProcess());
}

void WglTest::Start(const WindowArea& area, const PIXELFORMATDESCRIPTOR& format) {
  if (!machine_) Boot();
  Require(window_.emplace(area).SetFormat(format), "SetPixelFormat");
  MakeContext();
  if (samples == 0) return;
  // Pairs of attribute and value, ended by 0. The extension function that reads them was loaded by
  // the plain context made above.
  const int wanted[] = {WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, samples, WGL_DOUBLE_BUFFER_ARB, 1, 0};
  int chosen = 0;
  UINT count = 0;
  Require(ext.wglChoosePixelFormatARB(dc(), wanted, nullptr, 1, &chosen, &count) && count == 1,
          "wglChoosePixelFormatARB");
  // The context must go before its window, which the emplace below destroys.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(std::exchange(context_, nullptr));
  // Windows lets a window's pixel format be set only once, so the chosen one needs a new window.
  Require(SetPixelFormat(window_.emplace(area).dc(), chosen, &format), "SetPixelFormat");
  MakeContext();
}

void WglTest::MakeContext() {
  context_ = wglCreateContext(dc());
  Require(context_ != nullptr, "wglCreateContext");
  Require(wglMakeCurrent(dc(), context_), "wglMakeCurrent");
  // Must follow wglMakeCurrent, since wglGetProcAddress answers for the current context.
  ext = LoadExtensions();
}

void WglTest::ShutDown() {
  // Makes a second call harmless, as when a test shuts down itself and TearDown follows.
  if (!machine_) return;
  if (context_) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(std::exchange(context_, nullptr));
  }
  window_.reset();
  thread_.reset();
  // An expectation rather than an assertion, so the machine is destroyed even when it reports
  // something.
  EXPECT_THAT(machine().ShutDown(), ::testing::IsEmpty());
  machine_.reset();
}

sim::Image WglTest::Screen() {
  // Lets the engine get through what it has been sent.
  machine().PassTime(std::chrono::milliseconds(20));
  return machine().adapter().ScanOut();
}

sim::Image WglTest::WindowImage() {
  RECT client{};
  POINT origin{0, 0};
  GetClientRect(window().handle(), &client);
  ClientToScreen(window().handle(), &origin);

  const sim::Image screen = Screen();
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
  sim::Image image{static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom), {}};
  for (uint32_t y = 0; y < image.height; ++y) {
    // Row by row, shifted to the window's place: with the client area at 40, 30, pixel (2, 1)
    // comes from (42, 31) on the screen.
    for (uint32_t x = 0; x < image.width; ++x) image.pixels.push_back(screen.At(origin.x + x, origin.y + y));
  }
  return image;
}

}  // namespace zrv::test
