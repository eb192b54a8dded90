// Monitors and the device contexts of their displays. Where USER32 lacks the multiple-monitor functions, one pseudo
// monitor covers the screen.
#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <utility>

namespace zrv::gl {

inline constexpr char kFirstDisplayName[] = "\\\\.\\display1";
inline constexpr char kSecondDisplayName[] = "\\\\.\\display2";

using DisplayName = std::array<char, 32>;

// Deletes its device context, which may be null, at the end of a scope.
class OwnedDc {
 public:
  explicit OwnedDc(HDC dc) : dc_(dc) {}
  OwnedDc(const OwnedDc&) = delete;
  OwnedDc& operator=(const OwnedDc&) = delete;
  ~OwnedDc() {
    if (dc_ != nullptr) DeleteDC(dc_);
  }

  explicit operator bool() const { return dc_ != nullptr; }
  HDC Get() const { return dc_; }
  HDC Release() { return std::exchange(dc_, nullptr); }

 private:
  HDC dc_;
};

bool KifBindMultiMonitorApi();
int KifGetSystemMetrics(int index);
HMONITOR KifMonitorFromPoint(POINT point, DWORD flags);
bool KifGetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
bool KifEnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC procedure, LPARAM data);

inline bool HasSeveralMonitors() { return KifGetSystemMetrics(SM_CMONITORS) >= 2; }

// Without the multiple-monitor functions, the only device is "DISPLAY", at index 0.
bool KifEnumDisplayDevices(const char* device, DWORD index, DISPLAY_DEVICEA* record, DWORD flags);
std::optional<DisplayName> KifGetWindowDeviceName(HWND window);
std::optional<DisplayName> KifGetDeviceNameForDc(HDC dc);
bool KifIsOnPrimaryMonitor(HWND window);

// The top left corner of the monitor that the window's client area starts on, in screen coordinates.
std::optional<POINT> KifGetWindowMonitorOrigin(HWND window);
// Each answers a device context that the caller deletes, or null.
HDC KifCreateDcForDevice(const char* deviceName);
HDC KifCreateDcForWindow(HWND window);
HDC KifCreateDcForDc(HDC dc);
// On the first display, or failing that the second.
HDC KifCreateDisplayDc();

}  // namespace zrv::gl
