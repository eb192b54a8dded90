// The multimedia timer and sounds. Include <windows.h>.
#pragma once

#include <winbase.h>

// How PlaySound finds and plays its sound.
inline constexpr DWORD SND_SYNC = 0;
inline constexpr DWORD SND_ASYNC = 1;
inline constexpr DWORD SND_NODEFAULT = 2;
inline constexpr DWORD SND_MEMORY = 4;
inline constexpr DWORD SND_LOOP = 8;
inline constexpr DWORD SND_NOSTOP = 0x10;
inline constexpr DWORD SND_PURGE = 0x40;
inline constexpr DWORD SND_APPLICATION = 0x80;
inline constexpr DWORD SND_ALIAS = 0x10000;
inline constexpr DWORD SND_FILENAME = 0x20000;
inline constexpr DWORD SND_RESOURCE = 0x40004;

#pragma GCC visibility push(default)
extern "C" {

// Milliseconds of the machine's time since it started.
DWORD timeGetTime();
// The machine has no speakers: every sound plays, to nobody, and at once.
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
}
#pragma GCC visibility pop

#define PlaySound PlaySoundA
