// The system's folders, file attributes, and the version resource of a file. Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// VerInstallFileA's flags and the bits of its answer; 0 is a whole copy.
inline constexpr DWORD VIFF_FORCEINSTALL = 0x1;
inline constexpr DWORD VIF_TEMPFILE = 0x1;
inline constexpr DWORD VIF_WRITEPROT = 0x4;
inline constexpr DWORD VIF_CANNOTREADSRC = 0x100000;

#pragma GCC visibility push(default)
extern "C" {
// Each answers the length of the path without its terminator, or the room it needs when the buffer is too small.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
DWORD GetFileAttributesA(LPCSTR name);

// A file's version resource is a block of named texts, such as "\StringFileInfo\040904b0\FileVersion". 0 for a file
// without one.
DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle);
BOOL GetFileVersionInfoA(LPCSTR file, DWORD handle, DWORD size, LPVOID block);
// Points into the block at the text and gives its length with the terminator.
BOOL VerQueryValueA(LPCVOID block, LPCSTR name, LPVOID* value, UINT* length);
// Copies srcDir\srcName to destDir\destName, replacing a file that is there unless it is read-only. The copy is made
// in place, so no temporary file is ever left and tmpFile receives an empty name.
DWORD VerInstallFileA(DWORD flags, LPCSTR srcName, LPCSTR destName, LPCSTR srcDir, LPCSTR destDir, LPCSTR curDir,
                      LPSTR tmpFile, UINT* tmpFileLength);
}
#pragma GCC visibility pop

#define GetWindowsDirectory GetWindowsDirectoryA
#define GetSystemDirectory GetSystemDirectoryA
#define GetFileAttributes GetFileAttributesA
#define GetFileVersionInfoSize GetFileVersionInfoSizeA
#define GetFileVersionInfo GetFileVersionInfoA
#define VerQueryValue VerQueryValueA
#define VerInstallFile VerInstallFileA
