// Sounds, which nobody hears, and the cursor, which nobody sees; both are kept for tests to look at.
#include <windows.h>

#include <winuser_feedback.h>

#include "platform/win32/win32.h"

BOOL PlaySoundA(LPCSTR, HMODULE, DWORD) { return TRUE; }

BOOL MessageBeep(UINT) { return TRUE; }

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR& shown = sim::Win32::Current().messages().Input().cursor;
  return std::exchange(shown, cursor);
}
