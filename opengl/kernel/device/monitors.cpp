/*
 * Answers monitor and display device questions through USER32 functions looked up at run time, or,
 * when one of them is missing, by imitating a system with a single monitor that covers the primary
 * screen. The lookup happens once and its result decides the path for the whole process. On top of
 * that, a window is mapped through its client origin to a monitor, then to a device name, and from
 * there to a device context.
 */
#include "opengl/kernel/device/monitors.h"

#include <cstring>

#include "opengl/base/driver.h"

namespace zrv::gl {
namespace {

constexpr char kDisplayDriverName[] = "DISPLAY";
// Stands for the single imitated monitor. It is only compared and must never reach a real USER32
// function.
constexpr uintptr_t kPseudoMonitorValue = 0x12340042;

HMONITOR PseudoMonitor() { return reinterpret_cast<HMONITOR>(kPseudoMonitorValue); }

struct MonitorApi {
  decltype(&::GetSystemMetrics) systemMetrics;
  decltype(&::MonitorFromWindow) fromWindow;
  decltype(&::MonitorFromRect) fromRect;
  decltype(&::MonitorFromPoint) fromPoint;
  decltype(&::EnumDisplayMonitors) enumMonitors;
  decltype(&::GetMonitorInfoA) monitorInfo;
  decltype(&::EnumDisplayDevicesA) enumDevices;
};

template <typename Procedure>
bool Bind(HMODULE module, const char* name, Procedure& procedure) {
  // The cast takes its type from the destination member, so the compiler cannot notice a name
  // paired with the wrong member.
  procedure = reinterpret_cast<Procedure>(GetProcAddress(module, name));
  return procedure != nullptr;
}

// All of the functions or none.
std::optional<MonitorApi> BindUser32() {
  // GetModuleHandleA adds no reference, so there is nothing to free.
  const HMODULE user = GetModuleHandleA("USER32");
  MonitorApi api{};
  // One missing name discards the whole table: mixing real and imitated functions would hand the
  // pseudo handle to Windows.
  const bool complete =
      user != nullptr && Bind(user, "GetSystemMetrics", api.systemMetrics) &&
      Bind(user, "MonitorFromWindow", api.fromWindow) && Bind(user, "MonitorFromRect", api.fromRect) &&
      Bind(user, "MonitorFromPoint", api.fromPoint) && Bind(user, "EnumDisplayMonitors", api.enumMonitors) &&
      Bind(user, "GetMonitorInfoA", api.monitorInfo) && Bind(user, "EnumDisplayDevicesA", api.enumDevices);
  return complete ? std::optional(api) : std::nullopt;
}

const std::optional<MonitorApi>& Api() {
  // The static also remembers a failed lookup, so it is not tried again.
  static const std::optional<MonitorApi> api = BindUser32();
  return api;
}

// Systems before Windows 2000 of the NT line have no display device for each monitor.
bool HasOnlyOneDisplayDevice() { return Driver().osClass == OsClass::kWindowsNt || Driver().osClass == OsClass{}; }

// Right and bottom are exclusive: a 1024x768 screen gives {0, 0, 1024, 768}.
RECT ScreenRect() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A null window yields (0, 0), the primary monitor's top left corner.
POINT ClientOrigin(HWND window) {
  POINT origin{};
  if (window != nullptr) ClientToScreen(window, &origin);
  return origin;
}

std::optional<MONITORINFOEXA> DescribeMonitor(HMONITOR monitor) {
  MONITORINFOEXA info{};
  // The larger size tells GetMonitorInfoA that there is room for szDevice as well.
  info.cbSize = sizeof info;
  if (monitor == nullptr || !KifGetMonitorInfo(monitor, &info)) return std::nullopt;
  return info;
}

}  // namespace

bool KifBindMultiMonitorApi() { return Api().has_value(); }

int KifGetSystemMetrics(int index) {
  if (Api()) return Api()->systemMetrics(index);
  // With one monitor the virtual screen is the primary screen, so it starts at 0 and has the same
  // size.
  switch (index) {
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    case SM_CXVIRTUALSCREEN: return GetSystemMetrics(SM_CXSCREEN);
    case SM_CYVIRTUALSCREEN: return GetSystemMetrics(SM_CYSCREEN);
    case SM_CMONITORS:
    case SM_SAMEDISPLAYFORMAT: return 1;
    default: return GetSystemMetrics(index);
  }
}

HMONITOR KifMonitorFromPoint(POINT point, DWORD flags) {
  if (Api()) return Api()->fromPoint(point, flags);
  const RECT screen = ScreenRect();
  const bool onScreen = point.x >= 0 && point.x < screen.right && point.y >= 0 && point.y < screen.bottom;
  // Null is possible only for a point off the screen with neither default flag: on a 1024 wide
  // screen, x = 1023 is inside and x = 1024 is not.
  return onScreen || (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) ? PseudoMonitor() : nullptr;
}

bool KifGetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (Api()) return Api()->monitorInfo(monitor, info);
  if (monitor != PseudoMonitor() || info == nullptr || info->cbSize < sizeof(MONITORINFO)) return false;
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &info->rcWork, 0)) return false;
  info->rcMonitor = ScreenRect();
  info->dwFlags = MONITORINFOF_PRIMARY;
  // The caller's cbSize is the only evidence that a MONITORINFOEXA lies behind the pointer, so the
  // downcast depends on it.
  if (info->cbSize >= sizeof(MONITORINFOEXA)) {
    std::memcpy(static_cast<MONITORINFOEXA*>(info)->szDevice, kDisplayDriverName, sizeof kDisplayDriverName);
  }
  return true;
}

bool KifEnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC procedure, LPARAM data) {
  if (Api()) return Api()->enumMonitors(dc, clip, procedure, data);
  if (procedure == nullptr) return false;

  RECT area = ScreenRect();
  if (dc != nullptr) {
    RECT box;
    POINT origin;
    const int shape = GetClipBox(dc, &box);
    // An empty clip region leaves nothing to enumerate, which is success without a callback.
    if (shape == NULLREGION) return true;
    if (shape == ERROR || !GetDCOrgEx(dc, &origin)) return false;
    // Moves the screen into the DC's coordinates before clipping: with the DC's origin at (100,
    // 50), a 1024x768 screen becomes {-100, -50, 924, 718}.
    OffsetRect(&area, -origin.x, -origin.y);
    if (!IntersectRect(&area, &area, &box)) return true;
  }
  if (clip != nullptr && !IntersectRect(&area, &area, clip)) return true;
  // The callback's own result is returned, so a callback that stops the enumeration makes it
  // report false.
  return procedure(PseudoMonitor(), dc, &area, data);
}

bool KifEnumDisplayDevices(const char* device, DWORD index, DISPLAY_DEVICEA* record, DWORD flags) {
  if (Api()) return Api()->enumDevices(device, index, record, flags);
  // Only adapter 0 exists, so a caller that counts up until failure stops after one. A named
  // device asks for that adapter's monitors, and none are listed.
  if (device != nullptr || index != 0 || record == nullptr || record->cb < sizeof(DISPLAY_DEVICEA)) return false;
  std::memcpy(record->DeviceName, kDisplayDriverName, sizeof kDisplayDriverName);
  std::memcpy(record->DeviceString, kDisplayDriverName, sizeof kDisplayDriverName);
  record->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  return true;
}

std::optional<DisplayName> KifGetWindowDeviceName(HWND window) {
  DisplayName name{};
  if (HasOnlyOneDisplayDevice()) {
    std::memcpy(name.data(), kDisplayDriverName, sizeof kDisplayDriverName);
    return name;
  }
  // The client area's top left corner decides, not the larger overlap, when a window straddles two
  // monitors. One lying off every monitor still gets the nearest.
  const auto info = DescribeMonitor(KifMonitorFromPoint(ClientOrigin(window), MONITOR_DEFAULTTONEAREST));
  if (!info || info->szDevice[0] == '\0') return std::nullopt;
  // The last byte keeps its initial zero, which terminates the name however long it is.
  std::memcpy(name.data(), info->szDevice, name.size() - 1);
  return name;
}

// A DC without a window, such as a memory DC, gives a null window and so the monitor at (0, 0).
std::optional<DisplayName> KifGetDeviceNameForDc(HDC dc) { return KifGetWindowDeviceName(WindowFromDC(dc)); }

bool KifIsOnPrimaryMonitor(HWND window) {
  const auto info = DescribeMonitor(KifMonitorFromPoint(ClientOrigin(window), MONITOR_DEFAULTTONEAREST));
  // A monitor that cannot be described counts as primary.
  return !info || (info->dwFlags & MONITORINFOF_PRIMARY) != 0;
}

std::optional<POINT> KifGetWindowMonitorOrigin(HWND window) {
  if (HasOnlyOneDisplayDevice()) return POINT{};
  if (window == nullptr) return std::nullopt;
  HMONITOR monitor = PseudoMonitor();
  if (Api()) {
    // The client origin is tried strictly first; if it is off every monitor, the window's whole
    // rectangle picks the nearest one.
    monitor = Api()->fromPoint(ClientOrigin(window), MONITOR_DEFAULTTONULL);
    if (monitor == nullptr) monitor = Api()->fromWindow(window, MONITOR_DEFAULTTONEAREST);
  }
  const auto info = DescribeMonitor(monitor);
  if (!info) return std::nullopt;
  // A monitor directly right of a 1024 wide primary, with tops aligned, gives (1024, 0).
  return POINT{info->rcMonitor.left, info->rcMonitor.top};
}

HDC KifCreateDcForDevice(const char* deviceName) {
  // The device name is ignored here, since the one display is opened by its driver name. The
  // caller owns the DC on either path.
  if (HasOnlyOneDisplayDevice()) return CreateDCA(kDisplayDriverName, nullptr, nullptr, nullptr);
  return CreateDCA(nullptr, deviceName, nullptr, nullptr);
}

HDC KifCreateDcForWindow(HWND window) {
  const auto name = KifGetWindowDeviceName(window);
  return name ? KifCreateDcForDevice(name->data()) : nullptr;
}

HDC KifCreateDcForDc(HDC dc) { return KifCreateDcForWindow(WindowFromDC(dc)); }

HDC KifCreateDisplayDc() {
  const HDC first = KifCreateDcForDevice(kFirstDisplayName);
  return first != nullptr ? first : KifCreateDcForDevice(kSecondDisplayName);
}

}  // namespace zrv::gl
