/*
 * Reports monitors, display modes and screen metrics to programs and carries out their mode
 * changes. Displays are numbered from 0, and one has a monitor only while it is on the desktop. A
 * change can go to the registry settings, which are staged in Settings(), to the screen through
 * Win32, or to both; TakeRegistryMode later brings a display to what was staged. Which display is
 * primary is kept in Settings() as well, so the lookups here ask there and do not judge by
 * position.
 */
#include "platform/win32/user/monitors.h"

#include "platform/win32/win32.h"

using namespace sim;

namespace {

// Odd, unlike every other handle.
constexpr ULONG kFirstMonitorHandle = 0x10001;
constexpr ULONG kMonitorHandleStep = 2;

GraphicsEngine& Engine() { return Win32::Current().engine(); }
DisplaySettings& Settings() { return Win32::Current().displaySettings(); }

size_t PrimaryDisplay() { return Settings().Primary(); }

// The primary display's monitor, or the first when it is not on the desktop.
std::optional<DesktopMonitor> PrimaryMonitor() {
  // The primary display can be off the desktop while others remain, hence the fallback. The result
  // is empty only when no monitor is left at all.
  if (auto monitor = Engine().MonitorOf(PrimaryDisplay())) return monitor;
  const std::vector<DesktopMonitor> monitors = Engine().Monitors();
  return monitors.empty() ? std::nullopt : std::optional(monitors.front());
}

// What the registry holds for the display: what was written for it, or else what the machine booted with.
RegistryMode RegistryModeOf(size_t display) {
  if (const std::optional<RegistryMode> staged = Settings().Staged(display)) return *staged;
  const MachineConfig& config = Machine::Current().config();
  if (display == 0) return {config.mode, {}, true};
  // The second display starts to the right of the first: with a first mode 1024 wide it lies at
  // (1024, 0).
  if (display == 1 && config.secondMode) return {*config.secondMode, {static_cast<LONG>(config.mode.width), 0}, true};
  // A display that was not in use at boot still gets a mode, though not attached, so a later
  // change that gives just a position has a size to work with.
  return {config.mode, {}, false};
}

// Brings a display to the mode and place that the registry holds for it.
LONG TakeRegistryMode(size_t display) {
  const RegistryMode wanted = RegistryModeOf(display);
  const std::optional<DesktopMonitor> current = Engine().MonitorOf(display);
  // Taking off a display that is off already counts as success.
  if (!wanted.attached) return current ? Win32::Current().Detach(display) : DISP_CHANGE_SUCCESSFUL;
  // A display that already fits is left alone, so applying the staged changes does not set its
  // mode again.
  if (current && current->mode == wanted.mode && current->area.left == wanted.position.x &&
      current->area.top == wanted.position.y) {
    return DISP_CHANGE_SUCCESSFUL;
  }
  return Win32::Current().ChangeMode(display, wanted.mode, wanted.position);
}

LONG ApplyStagedChanges() {
  LONG result = DISP_CHANGE_SUCCESSFUL;
  // Detaching first leaves room for the displays that move.
  for (const bool attaching : {false, true}) {
    for (size_t display = 0; display < Engine().DisplayCount(); ++display) {
      if (RegistryModeOf(display).attached != attaching) continue;
      const LONG each = TakeRegistryMode(display);
      // The first failure is what the caller learns, but the remaining displays are still brought
      // to their settings.
      if (result == DISP_CHANGE_SUCCESSFUL) result = each;
    }
  }
  // The primary role moves last, when the displays have been given their new places.
  Settings().SetPrimary(Settings().StagedPrimary());
  return result;
}

HMONITOR HandleOf(const std::optional<DesktopMonitor>& monitor) {
  if (!monitor) return nullptr;
  // The handle follows from the display's number alone: display 0 has 0x10001 and display 1 has
  // 0x10003. It therefore stays the same when the mode or the place changes.
  return static_cast<HMONITOR>(ULongToHandle(kFirstMonitorHandle + kMonitorHandleStep * monitor->display));
}

// Takes over just the fields that dmFields names. With DM_BITSPERPEL alone, width, height and rate
// stay those of the given mode, whatever the other members hold.
DesktopMode Overlaid(DesktopMode mode, const DEVMODEA& wanted) {
  if ((wanted.dmFields & DM_PELSWIDTH) != 0) mode.width = wanted.dmPelsWidth;
  if ((wanted.dmFields & DM_PELSHEIGHT) != 0) mode.height = wanted.dmPelsHeight;
  if ((wanted.dmFields & DM_BITSPERPEL) != 0) mode.bitsPerPixel = wanted.dmBitsPerPel;
  // 0 and 1 both ask for the default rate.
  if ((wanted.dmFields & DM_DISPLAYFREQUENCY) != 0 && wanted.dmDisplayFrequency > 1)
    mode.refresh = wanted.dmDisplayFrequency;
  return mode;
}

void Describe(const DesktopMode& mode, DEVMODEA& description) {
  // The whole structure is cleared, so callers must add the position and its flag after this call.
  description = {};
  description.dmSpecVersion = DM_SPECVERSION;
  description.dmSize = sizeof description;
  description.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
  description.dmPelsWidth = mode.width;
  description.dmPelsHeight = mode.height;
  description.dmBitsPerPel = mode.bitsPerPixel;
  description.dmDisplayFrequency = mode.refresh;
}

}  // namespace

std::optional<DesktopMonitor> sim::FindMonitor(const RECT& rect, DWORD fallback) {
  const std::optional<GraphicsEngine::Nearest> nearest = Engine().NearestDisplay(rect);
  if (!nearest) return std::nullopt;
  // A closeness above 0 settles it whatever the fallback is. Otherwise the fallback decides: the
  // nearest display, the primary one, or none.
  if (nearest->closeness > 0 || fallback == MONITOR_DEFAULTTONEAREST) return Engine().MonitorOf(nearest->display);
  return fallback == MONITOR_DEFAULTTOPRIMARY ? PrimaryMonitor() : std::nullopt;
}

int GetSystemMetrics(int index) {
  const std::vector<DesktopMonitor> monitors = Engine().Monitors();
  // With no display on the desktop every metric is 0, and front() and back() below would have
  // nothing to refer to.
  if (monitors.empty()) return 0;
  const DesktopMonitor primary = PrimaryMonitor().value_or(monitors.front());
  switch (index) {
    case SM_CXSCREEN: return Width(primary.area);
    case SM_CYSCREEN: return Height(primary.area);
    // The left edge can be negative, when a display lies to the left of the origin.
    case SM_XVIRTUALSCREEN: return Engine().Screen().Bounds().left;
    case SM_YVIRTUALSCREEN: return Engine().Screen().Bounds().top;
    case SM_CXVIRTUALSCREEN: return Width(Engine().Screen().Bounds());
    case SM_CYVIRTUALSCREEN: return Height(Engine().Screen().Bounds());
    case SM_CMONITORS: return static_cast<int>(monitors.size());
    case SM_SAMEDISPLAYFORMAT: return monitors.front().mode.bitsPerPixel == monitors.back().mode.bitsPerPixel;
    default: return 0;
  }
}

BOOL SystemParametersInfoA(UINT action, UINT, PVOID data, UINT) {
  const std::optional<DesktopMonitor> primary = PrimaryMonitor();
  if (action != SPI_GETWORKAREA || !primary) return Fail(ERROR_INVALID_PARAMETER);
  *static_cast<RECT*>(data) = primary->area;
  return TRUE;
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) { return HandleOf(FindMonitor(*rect, flags)); }

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
  // The point becomes a rectangle of one pixel, because the right and bottom edges do not belong
  // to a rectangle: (5, 7) turns into 5, 7, 6, 8. With equal edges it would be empty and cover
  // nothing.
  return HandleOf(FindMonitor({point.x, point.y, point.x + 1, point.y + 1}, flags));
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return MonitorFromRect(&rect, flags);
}

BOOL GetMonitorInfoA(HMONITOR handle, MONITORINFO* info) {
  const std::vector<DesktopMonitor> monitors = Engine().Monitors();
  // Handles are not stored anywhere; each monitor's is computed again and compared. The handle of
  // a display that has left the desktop is thus no longer found.
  const auto monitor = std::ranges::find(monitors, handle, HandleOf);
  if (monitor == monitors.end() || info->cbSize < sizeof *info) return Fail(ERROR_INVALID_PARAMETER);

  // The work area is the whole monitor, with no strip taken off for a taskbar.
  info->rcMonitor = info->rcWork = monitor->area;
  info->dwFlags = monitor->display == PrimaryDisplay() ? MONITORINFOF_PRIMARY : 0;
  // The size that the caller filled in tells which structure it passed, and the device name is
  // written only if there is room for it.
  if (info->cbSize >= sizeof(MONITORINFOEXA)) {
    CopyText(DisplayName(monitor->display), static_cast<MONITORINFOEXA*>(info)->szDevice);
  }
  return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC procedure, LPARAM data) {
  POINT origin{};
  RECT wanted = Engine().Screen().Bounds();
  if (procedure == nullptr) return FALSE;
  // With a device context, its clip box replaces the whole screen as the wanted area, and
  // coordinates count from its origin.
  if (dc != nullptr && (!GetDCOrgEx(dc, &origin) || GetClipBox(dc, &wanted) == ERROR)) return FALSE;
  // If the two do not meet, the wanted area becomes empty; no monitor is reported then, and the
  // call still succeeds.
  if (clip != nullptr) IntersectRect(&wanted, &wanted, clip);

  for (const DesktopMonitor& monitor : Engine().Monitors()) {
    // For a context whose origin is at (100, 50), a monitor from (0, 0) to (1024, 768) becomes
    // (-100, -50) to (924, 718).
    RECT area = Moved(monitor.area, -origin.x, -origin.y);
    RECT shown;
    if (!IntersectRect(&shown, &area, &wanted)) continue;
    // With a context the procedure gets the visible part, without one the whole monitor, even
    // where the clip cuts it. Returning FALSE ends the enumeration and makes its result FALSE.
    if (!procedure(HandleOf(monitor), dc, dc != nullptr ? &shown : &area, data)) return FALSE;
  }
  return TRUE;
}

BOOL EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* description, DWORD) {
  // Only the adapters are listed. A device name asks for what is attached to that adapter, and the
  // answer is that there is nothing.
  if (device != nullptr || index >= Engine().DisplayCount() || description->cb < sizeof *description) return FALSE;
  *description = {
      .cb = description->cb, .DeviceName = {}, .DeviceString = {}, .StateFlags = 0, .DeviceID = {}, .DeviceKey = {}};
  CopyText(DisplayName(index), description->DeviceName);
  CopyText(Engine().Device(index).description, description->DeviceString);
  CopyText(R"(\Registry\Machine\)" + Engine().Device(index).registryKey, description->DeviceKey);
  if (Engine().MonitorOf(index)) description->StateFlags |= DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
  if (index == PrimaryDisplay()) description->StateFlags |= DISPLAY_DEVICE_PRIMARY_DEVICE;
  return TRUE;
}

BOOL EnumDisplaySettingsA(LPCSTR device, DWORD index, DEVMODEA* mode) {
  return EnumDisplaySettingsExA(device, index, mode, 0);
}

BOOL EnumDisplaySettingsExA(LPCSTR device, DWORD index, DEVMODEA* mode, DWORD) {
  const std::optional<size_t> display = Engine().FindDisplay(device);
  if (!display) return FALSE;
  if (index == ENUM_REGISTRY_SETTINGS) {
    const RegistryMode stored = RegistryModeOf(*display);
    // A display taken off the desktop keeps its mode in the registry, so that giving it a place attaches it again.
    Describe(stored.mode, *mode);
    // This comes after Describe, which sets dmFields afresh.
    mode->dmFields |= DM_POSITION;
    mode->dmPosition = {stored.position.x, stored.position.y};
    return TRUE;
  }
  if (index != ENUM_CURRENT_SETTINGS) {
    const std::vector<DesktopMode> modes = Engine().Modes(*display);
    if (index < modes.size()) Describe(modes[index], *mode);
    // FALSE beyond the last mode ends the caller's loop, which counts up from 0.
    return index < modes.size();
  }

  const std::optional<DesktopMonitor> monitor = Engine().MonitorOf(*display);
  // A display off the desktop has no current settings, though its registry settings can still be
  // read.
  if (!monitor) return FALSE;
  Describe(monitor->mode, *mode);
  mode->dmFields |= DM_POSITION;
  mode->dmPosition = {monitor->area.left, monitor->area.top};
  return TRUE;
}

LONG ChangeDisplaySettingsA(DEVMODEA* mode, DWORD flags) {
  return ChangeDisplaySettingsExA(nullptr, mode, nullptr, flags, nullptr);
}

// Without a description the display takes what the registry holds for it (at first the mode that the machine booted
// in), which a test passes and the primary role can go with, staged or at once; without a device either, every
// display does, which applies the changes staged with CDS_NORESET. A size of zero detaches the display.
LONG ChangeDisplaySettingsExA(LPCSTR device, DEVMODEA* wanted, HWND, DWORD flags, LPVOID) {
  if (device == nullptr && wanted == nullptr) return ApplyStagedChanges();
  // A mode without a device name is meant for the primary display.
  const std::optional<size_t> display = device != nullptr ? Engine().FindDisplay(device) : PrimaryDisplay();
  if (!display) return DISP_CHANGE_BADPARAM;
  if (wanted == nullptr) {
    if ((flags & CDS_TEST) != 0) return DISP_CHANGE_SUCCESSFUL;
    const bool staged = (flags & CDS_NORESET) != 0;
    // CDS_NORESET postpones the change, and without CDS_UPDATEREGISTRY there would be no place to
    // keep it until then.
    if (staged && (flags & CDS_UPDATEREGISTRY) == 0) return DISP_CHANGE_BADFLAGS;
    if ((flags & CDS_SET_PRIMARY) != 0) {
      if (staged) {
        Settings().StagePrimary(*display);
      } else {
        Settings().SetPrimary(*display);
      }
    }
    return staged ? DISP_CHANGE_SUCCESSFUL : TakeRegistryMode(*display);
  }
  const bool toRegistry = (flags & CDS_UPDATEREGISTRY) != 0;
  if ((flags & CDS_NORESET) != 0 && !toRegistry) return DISP_CHANGE_BADFLAGS;

  const std::optional<DesktopMonitor> current = Engine().MonitorOf(*display);
  const RegistryMode stored = RegistryModeOf(*display);
  // What the caller leaves out is filled in from the registry when the change is written there,
  // and otherwise from the mode on the screen. A detached display has none, so the registry serves
  // again.
  const DesktopMode base = toRegistry ? stored.mode : current ? current->mode : stored.mode;
  const DesktopMode mode = Overlaid(base, *wanted);
  const bool moves = (wanted->dmFields & DM_POSITION) != 0;
  // Both sizes must be named in dmFields and be zero. Leaving them out keeps the size of the base
  // mode and so does not detach.
  const bool detaches = mode.width == 0 && mode.height == 0;
  // The test returns before anything is staged or changed. A mode passes only if it equals one of
  // the display's modes in full, rate included.
  if ((flags & CDS_TEST) != 0) {
    return detaches || std::ranges::count(Engine().Modes(*display), mode) != 0 ? DISP_CHANGE_SUCCESSFUL
                                                                               : DISP_CHANGE_BADMODE;
  }

  if (toRegistry) {
    const POINT position = moves     ? POINT{wanted->dmPosition.x, wanted->dmPosition.y}
                           : current ? POINT{current->area.left, current->area.top}
                                     : stored.position;
    // When detaching, the stored mode is kept in place of the one with size zero, so the display
    // can be attached again later.
    Settings().Stage(*display, {detaches ? stored.mode : mode, position, !detaches});
    if ((flags & CDS_SET_PRIMARY) != 0) Settings().StagePrimary(*display);
    // The screen stays as it is until a call without device and mode applies what was staged.
    if ((flags & CDS_NORESET) != 0) return DISP_CHANGE_SUCCESSFUL;
  }
  if ((flags & CDS_SET_PRIMARY) != 0) Settings().SetPrimary(*display);
  if (detaches) return current ? Win32::Current().Detach(*display) : DISP_CHANGE_SUCCESSFUL;
  // A given position always goes on to ChangeMode, even if it is the present one.
  if (current && current->mode == mode && !moves) return DISP_CHANGE_SUCCESSFUL;
  // Without a position in the request none is passed on, and the placing is left to ChangeMode.
  return Win32::Current().ChangeMode(
      *display, mode, moves ? std::optional(POINT{wanted->dmPosition.x, wanted->dmPosition.y}) : std::nullopt);
}
