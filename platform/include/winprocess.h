// Starting programs and waiting for them. Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr DWORD DETACHED_PROCESS = 0x8;
inline constexpr DWORD STILL_ACTIVE = 0x103;

struct STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow, cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};
using LPSTARTUPINFOA = STARTUPINFOA*;

struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

#pragma GCC visibility push(default)
extern "C" {
// Without an application name the program is the command line's first word: up to the closing quote when it opens
// with one, else up to the first blank. A word with a folder names a file that must be there; the program that runs
// is the one of that file's name. The new process's handle, and its thread's, are signalled when the program ends.
BOOL CreateProcessA(LPCSTR applicationName, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags, LPVOID environment,
                    LPCSTR currentDirectory, LPSTARTUPINFOA startupInfo, LPPROCESS_INFORMATION information);
// STILL_ACTIVE while it runs.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
HANDLE GetCurrentProcess();
}
#pragma GCC visibility pop

using STARTUPINFO = STARTUPINFOA;
