/*
 * Serves a display driver out of ordinary memory and drives it from the fixture. EnableDevice
 * allocates one Device per display and returns it as the DHPDEV, which the other entry points cast
 * back. A test gets inside through ExtEscape: Escape runs whatever the static `onEscape` holds on
 * the surface of the display that was asked. The static `driverCalls` gathers what Log writes.
 */
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using Fixture = PlainDisplayTest;

struct Device {
  sim::DesktopMode mode;
  HDEV handle;
  // Sized from `mode`, which is declared earlier and so is already set: 64 by 48 gives 3072 zeroed
  // pixels.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(mode.width * mode.height);
  HSURF surface = nullptr;
};

// Records the call with the display's width, so that a test can tell the displays apart, as in
// "enable 64".
Device& Log(const char* call, DHPDEV pdev) {
  Device& device = *reinterpret_cast<Device*>(pdev);
  Fixture::driverCalls.push_back(call + (" " + std::to_string(device.mode.width)));
  return device;
}

// The Device belongs to the engine's handle until DisableDevice deletes it.
DHPDEV EnableDevice(DEVMODEW* mode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV handle, LPWSTR,
                    HANDLE) {
  return reinterpret_cast<DHPDEV>(new Device{sim::ModeOf(*mode), handle});
}

void CompleteDevice(DHPDEV pdev, HDEV) { Log("enable", pdev); }

void DisableDevice(DHPDEV pdev) { delete &Log("disable", pdev); }

HSURF EnableSurface(DHPDEV pdev) {
  Device& device = *reinterpret_cast<Device*>(pdev);
  if (device.mode == Fixture::kBrokenMode) return nullptr;
  const SIZEL size = {static_cast<LONG>(device.mode.width), static_cast<LONG>(device.mode.height)};
  device.surface = EngCreateDeviceSurface(nullptr, size, BMF_32BPP);
  // Points the surface at the Device's own pixels, 64 * 4 = 256 bytes a row. The vector must not
  // be resized while the surface exists.
  EngModifySurface(device.surface, device.handle, 0, 0, nullptr, device.pixels.data(), size.cx * 4, nullptr);
  return device.surface;
}

void DisableSurface(DHPDEV pdev) { EngDeleteSurface(reinterpret_cast<Device*>(pdev)->surface); }

BOOL AssertMode(DHPDEV pdev, BOOL enable) {
  Log(enable ? "resume" : "suspend", pdev);
  return TRUE;
}

ULONG GetModes(HANDLE, ULONG, DEVMODEW* modes) {
  constexpr std::array kModes = {Fixture::kMode, Fixture::kLargerMode, Fixture::kBrokenMode};
  // A null `modes` asks only for the size of the list, so the loop is skipped and the byte count
  // alone is answered.
  for (size_t i = 0; modes != nullptr && i < kModes.size(); ++i) {
    const auto [width, height, bits, refresh] = kModes[i];
    modes[i] = {.dmBitsPerPel = bits, .dmPelsWidth = width, .dmPelsHeight = height, .dmDisplayFrequency = refresh};
  }
  return kModes.size() * sizeof(DEVMODEW);
}

ULONG Escape(SURFOBJ* surface, ULONG escape, ULONG, PVOID, ULONG, PVOID output) {
  switch (escape) {
    case QUERYESCSUPPORT: return TRUE;
    case OPENGL_GETINFO: *static_cast<GLDRVNAMERET*>(output) = {2, 7, u"PLAIN"}; return TRUE;
    case Fixture::kWidthEscape: return surface->sizlBitmap.cx;
    // An empty `onEscape` would throw here, so InDriver fills it before it sends the escape.
    case Fixture::kCustomEscape: Fixture::onEscape(*surface); return TRUE;
    default: return 0;
  }
}

BOOL EnableDriver(ULONG, ULONG, DRVENABLEDATA* data) {
  // Static because `data` keeps a pointer to the table after this function returns.
  static const DRVFN kFunctions[] = {{INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnableDevice)},
                                     {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompleteDevice)},
                                     {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisableDevice)},
                                     {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
                                     {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
                                     {INDEX_DrvAssertMode, reinterpret_cast<PFN>(AssertMode)},
                                     {INDEX_DrvGetModes, reinterpret_cast<PFN>(GetModes)},
                                     {INDEX_DrvEscape, reinterpret_cast<PFN>(Escape)}};
  *data = {DDI_DRIVER_VERSION_NT5, std::size(kFunctions), kFunctions};
  return TRUE;
}

}  // namespace

PlainDisplayTest::PlainDisplayTest() {
  sim::GraphicsEngine& engine = machine.win32().engine();
  engine.StartDriver(EnableDriver);
  for (int display = 0; display < 2; ++display) engine.AddDisplay({"Plain", "Key", [](auto&&...) { return NO_ERROR; }});
  machine.win32().ChangeMode(0, kMode);
  // Drops the calls that the setup itself caused, so a test sees only its own. It must stay last.
  driverCalls.clear();
}

void PlainDisplayTest::InDriver(std::function<void(SURFOBJ&)> body) {
  onEscape = std::move(body);
  ASSERT_EQ(ExtEscape(GetDC(nullptr), kCustomEscape, 0, nullptr, 0, nullptr), TRUE);
}

uint32_t PlainDisplayTest::PixelAt(int x, int y) {
  uint32_t pixel = 0;
  // Takes rows to be exactly one width apart: on a display 64 wide, (3, 2) is pixel 2 * 64 + 3 =
  // 131.
  InDriver([&](SURFOBJ& surface) { pixel = static_cast<uint32_t*>(surface.pvScan0)[y * surface.sizlBitmap.cx + x]; });
  return pixel;
}

HWND PlainDisplayTest::ShowNewWindow(const RECT& rect, WNDPROC procedure, HWND parent) {
  // Naming the class after the procedure's address gives each procedure its own class. Registering
  // the same one again fails harmlessly, and the window uses the class already there.
  const std::string name = "Class" + std::to_string(reinterpret_cast<uintptr_t>(procedure));
  const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  const WNDCLASSA windowClass = {.lpfnWndProc = procedure, .hbrBackground = white, .lpszClassName = name.c_str()};
  RegisterClassA(&windowClass);
  return CreateWindowA(name.c_str(), "", WS_VISIBLE | (parent != nullptr ? WS_CHILD : WS_POPUP), rect.left, rect.top,
                       sim::Width(rect), sim::Height(rect), parent, nullptr, nullptr, nullptr);
}

void PlainDisplayTest::PumpMessages() {
  // Runs until the queue is empty, so messages posted by a window procedure meanwhile are
  // dispatched too.
  for (MSG message; PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);) DispatchMessageA(&message);
}

}  // namespace zrv::test
