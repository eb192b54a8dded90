/*
 * Implements a display driver whose screen is an ordinary vector of 32-bit pixels.
 * StartStandInDisplay stores the modes, hands EnableDriver to the engine and adds the displays;
 * the engine then reaches the other functions through the table that EnableDriver fills in. Each
 * enabled device owns its pixels and its surface draws straight into them, so the surface has to
 * go before the device does.
 */
#include "platform/win32/engine/stand_in_display.h"

#include <winddi.h>

#include "platform/win32/win32.h"

namespace sim {
namespace {

struct Device {
  DesktopMode mode;
  HDEV handle;
  // Sized from the mode, which must therefore be declared first. The buffer is never resized, so
  // the address given to the surface holds for the device's life.
  std::vector<uint32_t> pixels = std::vector<uint32_t>(size_t{mode.width} * mode.height);
  HSURF surface = nullptr;
};

// One machine exists at a time, and the driver's entry points take no context of their own.
std::vector<DesktopMode> offered;

DHPDEV EnableDevice(DEVMODEW* mode, LPWSTR, ULONG, HSURF*, ULONG, GDIINFO*, ULONG, DEVINFO*, HDEV handle, LPWSTR,
                    HANDLE) {
  return reinterpret_cast<DHPDEV>(new Device{ModeOf(*mode), handle});
}

void CompleteDevice(DHPDEV, HDEV) {}

void DisableDevice(DHPDEV pdev) { delete reinterpret_cast<Device*>(pdev); }

HSURF EnableSurface(DHPDEV pdev) {
  Device& device = *reinterpret_cast<Device*>(pdev);
  const SIZEL size = {static_cast<LONG>(device.mode.width), static_cast<LONG>(device.mode.height)};
  device.surface = EngCreateDeviceSurface(nullptr, size, BMF_32BPP);
  // Points the surface at the device's own pixels. The stride is four bytes a pixel whatever depth
  // the mode names: 2560 pixels make 10240 bytes a row.
  EngModifySurface(device.surface, device.handle, 0, 0, nullptr, device.pixels.data(), size.cx * 4, nullptr);
  return device.surface;
}

void DisableSurface(DHPDEV pdev) { EngDeleteSurface(reinterpret_cast<Device*>(pdev)->surface); }

BOOL AssertMode(DHPDEV, BOOL) { return TRUE; }

// Called with null it answers just the bytes needed; called with a buffer it fills that in as
// well, relying on room for all the modes.
ULONG GetModes(HANDLE, ULONG, DEVMODEW* modes) {
  for (size_t i = 0; modes != nullptr && i < offered.size(); ++i) {
    const auto [width, height, bits, refresh] = offered[i];
    modes[i] = {.dmBitsPerPel = bits, .dmPelsWidth = width, .dmPelsHeight = height, .dmDisplayFrequency = refresh};
  }
  return static_cast<ULONG>(offered.size() * sizeof(DEVMODEW));
}

BOOL EnableDriver(ULONG, ULONG, DRVENABLEDATA* data) {
  // Static, because the engine is given a pointer to the table and calls through it after this
  // function returns.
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

// Needs at least one mode and one key, since the last step sets the first mode on display 0. The
// modes are stored before the driver starts, as GetModes reads them from there. Displays after the
// first stay outside the desktop until they are given a mode.
void StartStandInDisplay(Win32& win32, std::vector<DesktopMode> modes, const std::vector<std::string>& registryKeys) {
  offered = std::move(modes);
  GraphicsEngine& engine = win32.engine();
  engine.StartDriver(EnableDriver);
  for (const std::string& key : registryKeys) engine.AddDisplay({"Stand-in", key, [](auto&&...) { return NO_ERROR; }});
  win32.ChangeMode(0, offered.front());
}

}  // namespace sim
