/*
 * Boots a simulated machine, loads a viewport driver into a process on it and opens viewports
 * through the driver's exported function. Start takes config, so a test edits that first; files
 * and viewports can be reached only between Start and ShutDown. ShutDown drops the windows, the
 * parent, the thread and the machine in that order, after which Start may run again.
 */
#include "tests/maxplugin/max_host.h"

#include <gmock/gmock.h>

#include "platform/win32/win32.h"

namespace zrv::test {

MaxHost::MaxHost() : destroy_(Destroy<HostGraphicsWindow>) {}

void MaxHost::Start(const std::string& driver) {
  machine_.emplace(config);
  thread_.emplace(machine().CreateProcess(kHostProgram));
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.lpszClassName = "HostMain";
  RegisterClassA(&windowClass);
  parent_ = CreateWindowExA(0, "HostMain", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 320, 240, nullptr,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(parent_, nullptr);
  HMODULE module = LoadLibraryA(driver.c_str());
  ASSERT_NE(module, nullptr);
  getWindow_ = reinterpret_cast<void* (*)(HWND, HostWindowSetup*)>(GetProcAddress(module, "GetGFXWindow"));
  ASSERT_NE(getWindow_, nullptr);
}

void* MaxHost::OpenViewport() {
  // A failed open adds nothing to the list, so the next attempt gets the same name, place and id.
  const int index = static_cast<int>(windows_.size());
  HostWindowSetup setup;
  std::snprintf(setup.name, sizeof setup.name, "Viewport %d", index);
  setup.style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_THICKFRAME;
  // Two columns: index 3 lands at (160, 120), the last quarter of the 320 by 240 parent.
  setup.x = (index % 2) * 160;
  setup.y = (index / 2) * 120;
  setup.width = 160;
  setup.height = 120;
  setup.childId = 100 + index;
  void* window = getWindow_(parent_, &setup);
  if (window != nullptr) windows_.push_back(window);
  return window;
}

void MaxHost::OpenViewports(int count) {
  // A failed assertion returns from this helper alone; the calling test runs on.
  for (int i = 0; i < count; ++i) ASSERT_NE(OpenViewport(), nullptr) << "viewport " << i;
}

void MaxHost::ShutDown() {
  // Lets TearDown follow a test that has already shut down, or one that never started.
  if (!machine_) return;
  for (void* window : windows_) destroy_(window);
  windows_.clear();
  if (parent_ != nullptr) DestroyWindow(std::exchange(parent_, nullptr));
  thread_.reset();
  EXPECT_THAT(machine().ShutDown(), ::testing::IsEmpty());
  machine_.reset();
}

std::string MaxHost::File(const std::string& name) { return machine().win32().files().Contents(name).value_or(""); }

void MaxHost::WriteFile(const std::string& name, const std::string& contents) {
  machine().win32().files().Replace(name, contents);
}

Material PlainMaterial(float opacity) {
  Material material;
  material.opacity = opacity;
  material.specular = {0.5f, 0.5f, 0.5f};
  material.shininess = 0.3f;
  material.shininessStrength = 1;
  return material;
}

}  // namespace zrv::test
