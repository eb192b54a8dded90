// Finding files by a pattern, removing them and setting their attributes. Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_DELAY_UNTIL_REBOOT = 0x4;
#define ERROR_NO_MORE_FILES 18

struct WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAA = WIN32_FIND_DATAA*;

#pragma GCC visibility push(default)
extern "C" {
// The pattern is a folder and a name in which '*' and '?' stand for any characters; the found names carry no folder.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);
BOOL DeleteFileA(LPCSTR name);
BOOL SetFileAttributesA(LPCSTR name, DWORD attributes);
// With MOVEFILE_DELAY_UNTIL_REBOOT the move (a removal, without a new name) is only written down for the next start;
// otherwise it is done at once.
BOOL MoveFileExA(LPCSTR name, LPCSTR newName, DWORD flags);
// A file's times are those of its creation and of the last read and write through a handle, unless set.
BOOL GetFileTime(HANDLE file, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite);
BOOL SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess, const FILETIME* lastWrite);
}
#pragma GCC visibility pop

using WIN32_FIND_DATA = WIN32_FIND_DATAA;
#define MoveFileEx MoveFileExA
#define FindFirstFile FindFirstFileA
#define FindNextFile FindNextFileA
#define DeleteFile DeleteFileA
#define SetFileAttributes SetFileAttributesA
