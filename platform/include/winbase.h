// Processes, modules, threads, synchronisation, memory, time and files. Include <windows.h>.
#pragma once

#include <string.h>
#include <windef.h>
#include <winternl.h>

DECLARE_HANDLE(HINSTANCE);
using HMODULE = HINSTANCE;
using HLOCAL = HANDLE;
using HGLOBAL = HANDLE;
using FARPROC = void (*)();
using TCHAR = CHAR;
using LPTSTR = LPSTR;
using LPCTSTR = LPCSTR;
using LPSECURITY_ATTRIBUTES = struct SECURITY_ATTRIBUTES*;
using LPOVERLAPPED = struct OVERLAPPED*;
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

// Adds no L prefix, in keeping with TCHAR being CHAR: literals stay narrow.
#define TEXT(text) text
#define UNREFERENCED_PARAMETER(parameter) ((void)(parameter))
#define ZeroMemory(destination, length) memset((destination), 0, (length))
// Not null, so the failure test depends on the call: CreateFile fails with this value, while
// CreateEvent, CreateMutex and CreateFileMapping fail with null.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// Keeps the low 32 bits only. On a 64-bit build INVALID_HANDLE_VALUE becomes 0xFFFFFFFF, and
// ULongToHandle widens that with zeros to 0x00000000FFFFFFFF, which no longer equals
// INVALID_HANDLE_VALUE.
inline ULONG HandleToULong(const void* handle) { return static_cast<ULONG>(reinterpret_cast<ULONG_PTR>(handle)); }
inline HANDLE ULongToHandle(ULONG value) { return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(value)); }

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
// The wait did succeed: the caller now owns a mutex whose former owner ended without releasing it.
// It must still release the mutex, and the data it guards may be half updated.
inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD WAIT_TIMEOUT = 0x102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// As the largest DWORD it fails the bounds check in TlsGetValue, which then answers null.
inline constexpr DWORD TLS_OUT_OF_INDEXES = 0xFFFFFFFF;

inline constexpr UINT LMEM_FIXED = 0;
inline constexpr UINT LMEM_ZEROINIT = 0x40;
// LMEM_FIXED | LMEM_ZEROINIT, that is 0 | 0x40.
inline constexpr UINT LPTR = 0x40;
inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_RESERVE = 0x2000;
inline constexpr DWORD MEM_DECOMMIT = 0x4000;
inline constexpr DWORD MEM_RELEASE = 0x8000;
inline constexpr DWORD PAGE_NOACCESS = 1;
inline constexpr DWORD PAGE_READONLY = 2;
inline constexpr DWORD PAGE_READWRITE = 4;
// Goes into the protect argument of CreateFileMapping along with a PAGE_ value. The pages of such
// a section must be committed with VirtualAlloc before they are touched.
inline constexpr DWORD SEC_RESERVE = 0x4000000;
inline constexpr DWORD SEC_COMMIT = 0x8000000;
inline constexpr DWORD FILE_MAP_WRITE = 2;
inline constexpr DWORD FILE_MAP_READ = 4;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0xF001F;

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD FILE_APPEND_DATA = 4;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD FILE_SHARE_WRITE = 2;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;

inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr DWORD PF_MMX_INSTRUCTIONS_AVAILABLE = 3;
inline constexpr DWORD PF_XMMI_INSTRUCTIONS_AVAILABLE = 6;
inline constexpr DWORD PF_3DNOW_INSTRUCTIONS_AVAILABLE = 7;
inline constexpr DWORD PF_XMMI64_INSTRUCTIONS_AVAILABLE = 10;
inline constexpr DWORD PF_SSSE3_INSTRUCTIONS_AVAILABLE = 36;
inline constexpr DWORD PF_AVX2_INSTRUCTIONS_AVAILABLE = 40;

struct MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  // SIZE_T in spite of the prefix: on a 64-bit build 5 GiB is held as 0x140000000, which a DWORD
  // would cut to 0x40000000.
  SIZE_T dwTotalPhys, dwAvailPhys;
  SIZE_T dwTotalPageFile, dwAvailPageFile;
  SIZE_T dwTotalVirtual, dwAvailVirtual;
};

struct OSVERSIONINFOA {
  // Set to the structure's size before the call to GetVersionEx.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
};
using OSVERSIONINFO = OSVERSIONINFOA;

// The value belongs to the calling thread, so failures in other threads do not show here. Read it
// straight after the failed call, since later calls may overwrite it.
inline DWORD GetLastError() { return NtCurrentTeb()->LastErrorValue; }
inline void SetLastError(DWORD error) { NtCurrentTeb()->LastErrorValue = error; }

// Leaves the last error alone, so a slot that holds null and an index out of range look the same
// to the caller.
inline LPVOID TlsGetValue(DWORD index) {
  return index < TLS_MINIMUM_AVAILABLE ? NtCurrentTeb()->TlsSlots[index] : nullptr;
}

using LCID = DWORD;
using LCTYPE = DWORD;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x400;
inline constexpr LCTYPE LOCALE_SABBREVLANGNAME = 3;
inline constexpr DWORD NMPWAIT_WAIT_FOREVER = 0xFFFFFFFF;
// A special value, not a timeout of one millisecond.
inline constexpr DWORD NMPWAIT_NOWAIT = 1;

#pragma GCC visibility push(default)
extern "C" {

// The entry point of a program.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

BOOL GetVersionExA(OSVERSIONINFOA* version);
BOOL IsProcessorFeaturePresent(DWORD feature);
void GlobalMemoryStatus(MEMORYSTATUS* status);
void OutputDebugStringA(LPCSTR text);
BOOL CloseHandle(HANDLE handle);

DWORD GetCurrentProcessId();
HMODULE GetModuleHandleA(LPCSTR name);
HMODULE LoadLibraryA(LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// Cast the result to the function's real signature before calling it; null means that the module
// has no such export.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

DWORD GetCurrentThreadId();
// Closing the returned handle does not end the thread, and the handle has to be closed even if it
// is never waited on.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD flags, LPDWORD threadId);
DWORD TlsAlloc();
BOOL TlsFree(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);

// Time is the machine's. Each of these waits also lets the adapter run.
void YieldProcessor();
BOOL SwitchToThread();
void Sleep(DWORD milliseconds);
// Wraps to 0 after about 49.7 days. Subtract two readings as DWORDs rather than comparing them:
// 0x10 - 0xFFFFFFF0 gives 0x20, the right 32 milliseconds.
DWORD GetTickCount();
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Creating an object whose name exists opens it, and leaves ERROR_ALREADY_EXISTS as the last error.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name);
HANDLE OpenEventA(DWORD access, BOOL inherit, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);

// Sections are backed by the paging file only. Each view has an address of its own.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name);
// Since views differ in address, data shared through a section must hold offsets instead of
// pointers. A size of 0 maps from the offset to the section's end.
LPVOID MapViewOfFile(HANDLE section, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T size);
BOOL UnmapViewOfFile(LPCVOID view);

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
// With MEM_RELEASE the size must be 0 and the address the one that the reservation returned;
// MEM_DECOMMIT takes a part of it.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);
// TRUE means that the range cannot be written.
BOOL IsBadWritePtr(LPVOID address, UINT_PTR size);

// Local memory is always fixed, so its handle is its address. It is aligned to 16 bytes.
HLOCAL LocalAlloc(UINT flags, SIZE_T size);
// Answers null on success and the handle itself on failure.
HLOCAL LocalFree(HLOCAL memory);
SIZE_T LocalSize(HLOCAL memory);
inline LPVOID LocalLock(HLOCAL memory) { return memory; }
// FALSE here means that no lock remains, not that the call failed.
inline BOOL LocalUnlock(HLOCAL) { return FALSE; }

HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD attributes,
                   HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED);
// INVALID_SET_FILE_POINTER can also be the low half of a valid position when distanceHigh is
// given, so the last error has to decide.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);

int lstrcmpiA(LPCSTR first, LPCSTR second);

// One request and its reply on a named pipe of a service. Fails with ERROR_FILE_NOT_FOUND when no service answers
// that name.
BOOL CallNamedPipeA(LPCSTR pipeName, LPVOID request, DWORD requestSize, LPVOID reply, DWORD replyCapacity,
                    LPDWORD replySize, DWORD timeout);

// The machine's user settings: only LOCALE_SABBREVLANGNAME, a three-letter code such as ENU.
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR text, int capacity);
}
#pragma GCC visibility pop

// These macros replace the bare name wherever it appears after the include, so a class method
// called CreateEvent is also renamed to CreateEventA.
#define GetVersionEx GetVersionExA
#define OutputDebugString OutputDebugStringA
#define GetModuleHandle GetModuleHandleA
#define LoadLibrary LoadLibraryA
#define CreateEvent CreateEventA
#define OpenEvent OpenEventA
#define CreateMutex CreateMutexA
#define CreateFileMapping CreateFileMappingA
#define CreateFile CreateFileA
#define lstrcmpi lstrcmpiA
#define CallNamedPipe CallNamedPipeA
#define GetLocaleInfo GetLocaleInfoA
