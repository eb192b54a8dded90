// The shared record, the settings, finding our display, and installing and removing the hook.
#include "setup/zrvhook/hook_library.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "common/display_device_key.h"
#include "setup/zrvhook/hook_state.h"

namespace zrv::hook {
namespace {

constexpr char kSettingsKey[] = "SOFTWARE\\DENTROVA\\QVLZEHOOKS";
constexpr char kSiblingModule[] = "zrvhook9x.dll";
constexpr int kDisplaysSearched = 10;
constexpr DWORD kValueNameCapacity = 100;

// The system shares memory by the page, so the record has its pages to itself.
struct alignas(4096) SharedSection {
  HookSharedState state;
};

[[gnu::section(".shared")]] constinit SharedSection sharedSection = {{
    .loginHook = 0,
    .appHook = 0,
    .reports = -1,
    .fullScreen = -1,
    .windows = -1,
    .swapScreens = -1,
    .spanSideBySide = -1,
    .displayName = {},
    .monitorRect = {},
    .workRect = {},
    .deviceKey = {},
    .siblingModule = {},
}};

ProcessState processState;
thread_local WNDPROC savedWindowProc = nullptr;

template <size_t kCapacity>
void CopyText(char (&destination)[kCapacity], const char* text) {
  std::snprintf(destination, kCapacity, "%s", text);
}

enum class HookKind { kApplication, kLogin };

uint32_t& HandleField(HookKind kind) { return kind == HookKind::kApplication ? Shared().appHook : Shared().loginHook; }

// Values are matched by name without regard to case; one whose data does not fit the destination is passed over.
bool HookReadDwordValue(HKEY root, const char* path, const char* name, void* destination, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  bool found = false;
  for (DWORD index = 0;; ++index) {
    std::array<char, kValueNameCapacity> valueName{};
    std::array<BYTE, sizeof(DWORD)> data{};
    DWORD nameLength = kValueNameCapacity;
    DWORD dataLength = std::min<DWORD>(size, data.size());
    const LONG status =
        RegEnumValueA(key, index, valueName.data(), &nameLength, nullptr, nullptr, data.data(), &dataLength);
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) break;
    if (lstrcmpiA(valueName.data(), name) != 0) continue;
    // A value shorter than the destination must not leave bytes of the one read before.
    std::memset(destination, 0, size);
    std::memcpy(destination, data.data(), dataLength);
    found = true;
    break;
  }
  RegCloseKey(key);
  return found;
}

bool ReadSetting(const char* name, int32_t& field) {
  int32_t value = 0;
  const bool found = HookReadDwordValue(HKEY_LOCAL_MACHINE, kSettingsKey, name, &value, sizeof value);
  field = found ? value : 0;
  return found;
}

bool HookFindDriverDisplay() {
  HookSharedState& shared = Shared();
  for (int display = 0; display < kDisplaysSearched; ++display) {
    KeyPath key;
    if (!FindDisplayDeviceKey(display, key)) continue;
    CopyText(shared.deviceKey, key.c_str());
    std::snprintf(shared.displayName, sizeof shared.displayName, "\\\\.\\DISPLAY%d", display + 1);
    CopyText(shared.siblingModule, kSiblingModule);
    return true;
  }
  return false;
}

BOOL HookMonitorEnumProc(HMONITOR monitor, HDC, LPRECT, LPARAM) {
  MONITORINFOEXA info = {};
  info.cbSize = sizeof info;
  if (GetMonitorInfoA(monitor, &info) && lstrcmpiA(info.szDevice, Shared().displayName) == 0) {
    Shared().monitorRect = info.rcMonitor;
  }
  return TRUE;
}

HHOOK InitHooks(HookKind kind) {
  if (!HookFindDriverDisplay()) return nullptr;
  GetPlacement();
  HookFindMonitorRect();
  uint32_t& field = HandleField(kind);
  if (field == 0) {
    const HOOKPROC procedure = kind == HookKind::kApplication ? AppHookProc : LoginHookProc;
    const HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, procedure, Local().moduleInstance, 0);
    Local().ownHook = hook;
    field = HandleToULong(hook);
  }
  return static_cast<HHOOK>(ULongToHandle(field));
}

// Only the process that installed a hook removes it, and it clears only the handle of the hook it removed.
void HookRemoveHooks() {
  ProcessState& local = Local();
  if (local.ownHook == nullptr) return;
  UnhookWindowsHookEx(local.ownHook);
  const uint32_t own = HandleToULong(local.ownHook);
  for (uint32_t* field : {&Shared().loginHook, &Shared().appHook}) {
    if (*field == own) *field = 0;
  }
  local.ownHook = nullptr;
}

}  // namespace

HookSharedState& Shared() { return sharedSection.state; }
ProcessState& Local() { return processState; }
WNDPROC& SavedWindowProc() { return savedWindowProc; }

void HookFindMonitorRect() {
  Shared().monitorRect = {};
  EnumDisplayMonitors(nullptr, nullptr, HookMonitorEnumProc, 0);
}

bool HookGetMonitorRect(HWND window) {
  MONITORINFOEXA info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return false;
  if (lstrcmpiA(info.szDevice, Shared().displayName) != 0) return false;
  Shared().workRect = info.rcWork;
  return true;
}

}  // namespace zrv::hook

using namespace zrv::hook;

HHOOK InitAppHooks() { return InitHooks(HookKind::kApplication); }

HHOOK InitLoginHooks() { return InitHooks(HookKind::kLogin); }

DWORD GetPlacement() {
  HookSharedState& shared = Shared();
  ReadSetting("Reports", shared.reports);
  ReadSetting("Windows", shared.windows);
  ReadSetting("FullScreen", shared.fullScreen);
  return ReadSetting("SwapScreens", shared.swapScreens) ? 1 : 0;
}

BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    Local().inSizeMove = 0;
    Local().moduleInstance = instance;
    Local().cursorPoint.x = -1;
  } else if (reason == DLL_PROCESS_DETACH) {
    HookRemoveHooks();
  }
  return TRUE;
}
