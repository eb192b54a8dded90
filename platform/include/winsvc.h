// The service control manager. A service is its key below SYSTEM\CurrentControlSet\Services; starting one finds its
// program and marks it running until the machine shuts down, since no service program of the package runs here.
// Include <windows.h> first.
#pragma once

#include <windows.h>

DECLARE_HANDLE(SC_HANDLE);

inline constexpr DWORD SC_MANAGER_CONNECT = 0x1;
inline constexpr DWORD SC_MANAGER_CREATE_SERVICE = 0x2;
inline constexpr DWORD SC_MANAGER_ALL_ACCESS = 0xF003F;
inline constexpr DWORD SERVICE_START = 0x10;
inline constexpr DWORD SERVICE_ALL_ACCESS = 0xF01FF;

inline constexpr DWORD SERVICE_WIN32_OWN_PROCESS = 0x10;
inline constexpr DWORD SERVICE_INTERACTIVE_PROCESS = 0x100;
inline constexpr DWORD SERVICE_AUTO_START = 2;
inline constexpr DWORD SERVICE_ERROR_IGNORE = 0;

#define ERROR_SERVICE_ALREADY_RUNNING 1056
#define ERROR_SERVICE_DOES_NOT_EXIST 1060
#define ERROR_SERVICE_EXISTS 1073

#pragma GCC visibility push(default)
extern "C" {
// Null with ERROR_ACCESS_DENIED for rights beyond connecting when the user does not administer the machine, and with
// ERROR_NOT_SUPPORTED where the machine has no service manager.
SC_HANDLE OpenSCManagerA(LPCSTR machineName, LPCSTR databaseName, DWORD access);
// Null with ERROR_SERVICE_EXISTS when the service is there.
SC_HANDLE CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD type, DWORD start,
                         DWORD errorControl, LPCSTR imagePath, LPCSTR loadOrderGroup, LPDWORD tag, LPCSTR dependencies,
                         LPCSTR account, LPCSTR password);
SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
// The image path is read as a command line is: its first word must name a file that is there.
BOOL StartServiceA(SC_HANDLE service, DWORD argumentCount, LPCSTR* arguments);
BOOL CloseServiceHandle(SC_HANDLE handle);
}
#pragma GCC visibility pop

#define OpenSCManager OpenSCManagerA
#define CreateService CreateServiceA
#define OpenService OpenServiceA
#define StartService StartServiceA
