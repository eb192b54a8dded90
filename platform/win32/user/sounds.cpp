// Sounds, which nobody hears.
#include <windows.h>

BOOL PlaySoundA(LPCSTR, HMODULE, DWORD) { return TRUE; }
