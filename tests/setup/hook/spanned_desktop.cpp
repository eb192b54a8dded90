#include "tests/setup/hook/spanned_desktop.h"

#include <winddi.h>

namespace zrv::test {
namespace {

constexpr std::array<sim::DesktopMode, 3> kModes = {{{2560, 1024, 32, 60}, {1280, 2048, 32, 60}, {1024, 768, 32, 60}}};

struct Device {
  sim::DesktopMode mode;
  HDEV handle;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{mode.width} * mode.height);
  HSURF surface = nullptr;
};

DHPDEV EnableDevice(DEVMODEW* mode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV handle, LPWSTR,
                    HANDLE) {
  return reinterpret_cast<DHPDEV>(new Device{sim::ModeOf(*mode), handle});
}

void CompleteDevice(DHPDEV, HDEV) {}

void DisableDevice(DHPDEV pdev) { delete reinterpret_cast<Device*>(pdev); }

HSURF EnableSurface(DHPDEV pdev) {
  Device& device = *reinterpret_cast<Device*>(pdev);
  const SIZEL size = {static_cast<LONG>(device.mode.width), static_cast<LONG>(device.mode.height)};
  device.surface = EngCreateDeviceSurface(nullptr, size, BMF_32BPP);
  EngModifySurface(device.surface, device.handle, 0, 0, nullptr, device.pixels.data(), size.cx * 4, nullptr);
  return device.surface;
}

void DisableSurface(DHPDEV pdev) { EngDeleteSurface(reinterpret_cast<Device*>(pdev)->surface); }

BOOL AssertMode(DHPDEV, BOOL) { return TRUE; }

ULONG GetModes(HANDLE, ULONG, DEVMODEW* modes) {
  for (size_t i = 0; modes != nullptr && i < kModes.size(); ++i) {
    const auto [width, height, bits, refresh] = kModes[i];
    modes[i] = {.dmBitsPerPel = bits, .dmPelsWidth = width, .dmPelsHeight = height, .dmDisplayFrequency = refresh};
  }
  return kModes.size() * sizeof(DEVMODEW);
}

BOOL EnableDriver(ULONG, ULONG, DRVENABLEDATA* data) {
  static const DRVFN kFunctions[] = {{INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnableDevice)},
                                     {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompleteDevice)},
                                     {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisableDevice)},
                                     {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
                                     {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
                                     {INDEX_DrvAssertMode, reinterpret_cast<PFN>(AssertMode)},
                                     {INDEX_DrvGetModes, reinterpret_cast<PFN>(GetModes)}};
  *data = {DDI_DRIVER_VERSION_NT5, std::size(kFunctions), kFunctions};
  return TRUE;
}

}  // namespace

SpannedDesktopTest::SpannedDesktopTest() {
  machine.registry().Set(R"(HARDWARE\DEVICEMAP\VIDEO)", R"(\Device\Video0)", sim::RegistryValue::Text("video"));
}

void SpannedDesktopTest::SetSetting(const char* name, uint32_t value) {
  machine.registry().Set(kHookSettings, name, sim::RegistryValue::Dword(value));
}

void SpannedDesktopTest::Start(sim::DesktopMode mode) {
  sim::GraphicsEngine& engine = machine.win32().engine();
  engine.StartDriver(EnableDriver);
  for (const std::string& key : deviceKeys) engine.AddDisplay({"Plain", key, [](auto&&...) { return NO_ERROR; }});
  machine.win32().ChangeMode(0, mode);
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
