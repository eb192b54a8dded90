// The modelling host's viewport driver: the host loads it and asks for a viewport window, which starts its thread and
// its GL context and draws a frame, with each call of a service failing once. A failure costs at most that viewport:
// the next one that the host asks for is the driver's own, and the host's settings still name the driver. And where
// the renderer is not the product's, the driver hands the host over to the host's own driver.
#include <gtest/gtest.h>
#include <windows.h>

#include <maxsdk.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/opengl32/client_driver.h"
#include "platform/win32/win32.h"
#include "tests/support/failure_sweep.h"

namespace zrv::test {
namespace {

constexpr char kHostProgram[] = R"(C:\3dsmax\3dsmax.exe)";
constexpr char kHostIni[] = R"(C:\3dsmax\3dsmax.ini)";
constexpr char kHostSettings[] = "[WindowState]\r\nGFXType=Custom\r\nGFXDevice=zrvom5gl.drv\r\n";

using GetWindowProc = HostGraphicsWindow* (*)(HWND, HostWindowSetup*);

class OpenAViewport {
 public:
  explicit OpenAViewport(sim::Machine& machine) : machine_(machine) {
    machine.win32().files().Replace(kHostIni, kHostSettings);
    thread_.emplace(machine.CreateProcess(kHostProgram));
    const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = "HostMain"};
    RegisterClassA(&windowClass);
    parent_ = CreateWindowExA(0, "HostMain", "host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 64, 48, nullptr,
                              nullptr, nullptr, nullptr);
    EXPECT_NE(parent_, nullptr);
  }

  ~OpenAViewport() {
    DestroyWindow(parent_);
    thread_.reset();
  }

  // The driver is loaded at the first run, as the host loads it when it starts.
  bool Run() {
    if (getWindow_ == nullptr) {
      const HMODULE driver = LoadLibraryA("zrvmaxgl5");
      if (driver == nullptr) return false;
      getWindow_ = reinterpret_cast<GetWindowProc>(GetProcAddress(driver, "GetGFXWindow"));
      EXPECT_NE(getWindow_, nullptr);
      if (getWindow_ == nullptr) return false;
    }
    HostWindowSetup setup;
    std::snprintf(setup.name, sizeof setup.name, "Viewport");
    setup.style = WS_CHILD | WS_VISIBLE;
    setup.width = 32;
    setup.height = 24;
    setup.childId = 100;
    HostGraphicsWindow* window = getWindow_(parent_, &setup);
    // Whatever the call gave, the host is still set to start with this driver next time.
    EXPECT_EQ(machine_.win32().files().Contents(kHostIni), kHostSettings) << "the host's settings";
    if (window == nullptr) return false;
    // The host's own driver gives no window here, so a window is the driver's: one that has its child window.
    const bool usable = GetParent(window->GetWindowHandle()) == parent_;
    EXPECT_TRUE(usable) << "a window without its child window";
    window->StartRendering(0, 0);
    window->ClearDamage();
    window->SwapOrClear();
    delete window;
    return usable;
  }

 private:
  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
  HWND parent_ = nullptr;
  GetWindowProc getWindow_ = nullptr;
};

// A machine whose OpenGL library finds no client driver of the product's: each viewport hands the host over to its own
// driver, which the driver loads and calls (the host's own gives no window here, and says so to the debugger).
class HandTheHostOver {
 public:
  explicit HandTheHostOver(sim::Machine& machine) : machine_(machine) {
    thread_.emplace(machine.CreateProcess(kHostProgram));
    const WNDCLASSA windowClass = {.lpfnWndProc = DefWindowProcA, .lpszClassName = "HostMain"};
    RegisterClassA(&windowClass);
    parent_ =
        CreateWindowExA(0, "HostMain", "host", WS_POPUP | WS_VISIBLE, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    machine.win32().files().TakeDebugOutput();
  }

  ~HandTheHostOver() {
    DestroyWindow(parent_);
    thread_.reset();
  }

  bool Run() {
    if (getWindow_ == nullptr) {
      const HMODULE driver = LoadLibraryA("zrvmaxgl5");
      if (driver == nullptr) return false;
      getWindow_ = reinterpret_cast<GetWindowProc>(GetProcAddress(driver, "GetGFXWindow"));
    }
    HostWindowSetup setup;
    std::snprintf(setup.name, sizeof setup.name, "Viewport");
    EXPECT_EQ(getWindow_(parent_, &setup), nullptr);
    const bool handedOver =
        machine_.win32().files().TakeDebugOutput().find("oglgfx.drv: GetGFXWindow") != std::string::npos;
    // The host's settings name its own driver once it has been handed over.
    const std::optional<std::string> settings = machine_.win32().files().Contents(kHostIni);
    EXPECT_TRUE(!handedOver || (settings && settings->find("GFXDevice=GDI6.hdi") != std::string::npos));
    return handedOver;
  }

 private:
  sim::Machine& machine_;
  std::optional<sim::Thread> thread_;
  HWND parent_ = nullptr;
  GetWindowProc getWindow_ = nullptr;
};

TEST(PlugInHandOverFailures, LeaveTheHostWithoutAWindowAndTheNextCallReachesItsDriver) {
  sim::MachineConfig config;
  config.registry[std::string(sim::kOpenGlDriversKey) + "\\ZRVQVLWS"]["Dll"] = sim::RegistryValue::Text("missing");
  SweepFailures<HandTheHostOver>(config, {sim::Service::kUserAllocation});
}

struct PlugInCase {
  sim::Service service;
  uint32_t part = 0;
  uint32_t parts = 1;
};

class PlugInFailures : public ::testing::TestWithParam<PlugInCase> {};

TEST_P(PlugInFailures, CostAViewportAtMostAndTheNextIsTheDriversOwn) {
  SweepFailures<OpenAViewport>(sim::MachineConfig{}, {GetParam().service, GetParam().part, GetParam().parts});
}

// The user allocations are some 700, most of them the client driver's for the probe's context and the window's: in
// parts that run side by side. The display driver's allocations and the escapes include the probe's, where a shortage
// must not pass for a foreign renderer.
std::vector<PlugInCase> PlugInCases() {
  constexpr uint32_t kAllocationParts = 8;
  std::vector<PlugInCase> cases;
  for (uint32_t part = 0; part < kAllocationParts; ++part) {
    cases.push_back({sim::Service::kUserAllocation, part, kAllocationParts});
  }
  for (const sim::Service service :
       {sim::Service::kUserObject, sim::Service::kKernelAllocation, sim::Service::kEscape}) {
    cases.push_back({service});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(, PlugInFailures, ::testing::ValuesIn(PlugInCases()), [](const auto& info) {
  std::string name;
  for (const char c : std::string(NameOf(info.param.service))) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  if (info.param.parts > 1) name += "_part" + std::to_string(info.param.part + 1);
  return name;
});

}  // namespace
}  // namespace zrv::test
