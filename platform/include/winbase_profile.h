// Private profile files (sections of "key=value" lines in a text file) and the file names of modules. Include
// <windows.h> first.
#pragma once

#include <windows.h>

#pragma GCC visibility push(default)
extern "C" {

// With a null module, the path of the process's program. Answers the length copied, cut to fit with its terminator.
DWORD GetModuleFileNameA(HMODULE module, LPSTR name, DWORD capacity);

// Keys and sections ignore case. A missing key gives the default; the answer is the length copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR value, DWORD capacity, LPCSTR file);
// The value's leading decimal digits, or the default when the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT fallback, LPCSTR file);
// A null value deletes the key, a null key the whole section. Creates the file when it is missing.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
}
#pragma GCC visibility pop

#define GetModuleFileName GetModuleFileNameA
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
