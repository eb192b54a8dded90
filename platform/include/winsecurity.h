// The security of the machine's one user: the token of a process, the groups it carries, privileges, and the shut-down
// that one of them allows. Include <windows.h> first.
#pragma once

#include <windows.h>

inline constexpr DWORD TOKEN_ADJUST_PRIVILEGES = 0x20;
inline constexpr DWORD TOKEN_QUERY = 0x8;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2, TokenPrivileges = 3 };

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
#define SECURITY_WORLD_SID_AUTHORITY \
  {                                  \
    { 0, 0, 0, 0, 0, 1 }             \
  }
#define SECURITY_NT_AUTHORITY \
  {                           \
    { 0, 0, 0, 0, 0, 5 }      \
  }
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

// A security identifier: an authority and up to eight sub-authorities.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
using PSID = void*;

inline constexpr DWORD SE_GROUP_MANDATORY = 0x1;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x2;
inline constexpr DWORD SE_GROUP_ENABLED = 0x4;
inline constexpr DWORD SE_GROUP_USE_FOR_DENY_ONLY = 0x10;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};

// The identifiers that the groups point at follow the array in the same buffer.
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
using PLUID = LUID*;

inline constexpr DWORD SE_PRIVILEGE_ENABLED = 0x2;

struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};

struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};

#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"

// The shut-down's kinds, as ExitWindowsEx takes them.
inline constexpr UINT EWX_LOGOFF = 0;
inline constexpr UINT EWX_SHUTDOWN = 1;
inline constexpr UINT EWX_REBOOT = 2;
inline constexpr UINT EWX_FORCE = 4;
inline constexpr UINT EWX_POWEROFF = 8;

#define ERROR_NOT_ALL_ASSIGNED 1300
#define ERROR_NO_SUCH_PRIVILEGE 1313
#define ERROR_PRIVILEGE_NOT_HELD 1314

#pragma GCC visibility push(default)
extern "C" {
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// Fails with ERROR_INSUFFICIENT_BUFFER, and the size needed, when the buffer is too small.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed);

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD sub0, DWORD sub1, DWORD sub2,
                              DWORD sub3, DWORD sub4, DWORD sub5, DWORD sub6, DWORD sub7, PSID* sid);
PVOID FreeSid(PSID sid);
BOOL EqualSid(PSID first, PSID second);

BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid);
// Succeeds even when the token lacks a privilege that it names, leaving ERROR_NOT_ALL_ASSIGNED as the last error.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD previousSize,
                           TOKEN_PRIVILEGES* previous, LPDWORD previousNeeded);
// Needs the shut-down privilege enabled in the calling process's token. The machine records the request and goes on.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
}
#pragma GCC visibility pop

#define LookupPrivilegeValue LookupPrivilegeValueA
