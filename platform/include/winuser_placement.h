// Maximised and minimised windows, their placement and size limits, move and size loops, and the cursor's position.
// Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr UINT WM_SETTINGCHANGE = 0x1A;
inline constexpr UINT WM_GETMINMAXINFO = 0x24;
inline constexpr UINT WM_ENTERSIZEMOVE = 0x231;
inline constexpr UINT WM_EXITSIZEMOVE = 0x232;
inline constexpr DWORD WS_MINIMIZE = 0x20000000;
inline constexpr DWORD WS_MAXIMIZE = 0x01000000;
inline constexpr WPARAM SC_MAXIMIZE = 0xF030;
inline constexpr int SW_RESTORE = 9;
inline constexpr UINT WPF_RESTORETOMAXIMIZED = 2;

// What WM_GETMINMAXINFO lets a window change: the size and place that maximising gives it, in screen coordinates.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;  // Where the window was last maximised; {-1, -1} before that.
  RECT rcNormalPosition;
};

#pragma GCC visibility push(default)
extern "C" {

BOOL GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement);
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
}
#pragma GCC visibility pop
