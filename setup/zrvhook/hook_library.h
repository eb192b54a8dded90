// The window-placement hook's exports and the operations behind them that the hook procedures share.
#pragma once

#include <windows.h>

namespace zrv::hook {

// Whether the window is on our display; keeps that display's work area in the shared record.
bool HookGetMonitorRect(HWND window);
// Finds our display's rectangle on the virtual screen afresh.
void HookFindMonitorRect();

}  // namespace zrv::hook

extern "C" {
__attribute__((visibility("default"))) HHOOK InitAppHooks();
__attribute__((visibility("default"))) HHOOK InitLoginHooks();
__attribute__((visibility("default"))) DWORD GetPlacement();
__attribute__((visibility("default"))) LRESULT AppHookProc(int code, WPARAM wParam, LPARAM lParam);
__attribute__((visibility("default"))) LRESULT LoginHookProc(int code, WPARAM wParam, LPARAM lParam);
__attribute__((visibility("default"))) BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
}
