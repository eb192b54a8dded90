// What the window-placement hook keeps: the record that every process the hook enters shares, and what each process
// keeps for itself.
#pragma once

#include <windows.h>
#include <winuser_placement.h>

#include <cstdint>

namespace zrv::hook {

// Lives in the library's shared section, so it keeps its layout in every process.
struct HookSharedState {
  uint32_t loginHook;  // Hook handles, which the system keeps to 32 bits.
  uint32_t appHook;
  int32_t reports;
  int32_t fullScreen;
  int32_t windows;
  int32_t swapScreens;
  int32_t spanSideBySide;  // 1: the halves lie left and right; 0: one above the other.
  char displayName[1000];
  RECT monitorRect;  // Our display, on the virtual screen.
  RECT workRect;     // The work area of our display, as the window examined last found it.
  char deviceKey[1000];
  char siblingModule[20];  // A hook library of the older systems; where it is loaded, ours stays passive.
};
static_assert(sizeof(HookSharedState) == 2080);

HookSharedState& Shared();

struct ProcessState {
  HHOOK ownHook = nullptr;  // What this process installed, and must remove.
  HINSTANCE moduleInstance = nullptr;
  POINT cursorPoint = {-1, 0};  // x = -1: not captured yet.
  int32_t maximizePending = 0;
  int32_t inSizeMove = 0;
};

ProcessState& Local();

// The procedure of the window that this thread has subclassed for one size query. It is the thread's own, as two
// threads of a process may each be answering a query of their own windows at once.
WNDPROC& SavedWindowProc();

}  // namespace zrv::hook
