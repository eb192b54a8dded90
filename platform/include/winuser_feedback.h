// What a program shows the user while it works or when something needs attention: the wait cursor and the beep.
// Include <windows.h> first.
#pragma once

#include <windows.h>

#define IDC_WAIT MAKEINTATOM(32514)
// Turns a window's redrawing off (wParam FALSE) while it changes much, and on again.
inline constexpr UINT WM_SETREDRAW = 0x0B;

#pragma GCC visibility push(default)
extern "C" {
// Answers the cursor shown before.
HCURSOR SetCursor(HCURSOR cursor);
BOOL MessageBeep(UINT type);
}
#pragma GCC visibility pop
