// The registry as user mode sees it. Include <windows.h>.
#pragma once

#include <winbase.h>

// Declares the registry calls and the handles, rights and result codes that go with them. A caller
// starts from a predefined root such as HKEY_CURRENT_USER, opens or creates a path below it to get
// a key of its own, passes that key to the value and enumeration calls, and ends with RegCloseKey.
// The calls hand back a LONG status instead of a BOOL, so zero means success here. The macros at
// the end map the plain names to the A functions, which take narrow strings.
DECLARE_HANDLE(HKEY);
using PHKEY = HKEY*;
using REGSAM = DWORD;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using PFILETIME = FILETIME*;

// The unsigned constant is widened with zeros through ULONG_PTR, so a 64-bit handle is
// 0x0000000080000000 and not a sign-extended value.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)

inline constexpr REGSAM KEY_QUERY_VALUE = 1;
inline constexpr REGSAM KEY_SET_VALUE = 2;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 4;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 8;
inline constexpr REGSAM DELETE = 0x10000;
inline constexpr REGSAM KEY_READ = 0x20019;
// Combines 0x20000 with KEY_SET_VALUE (2) and KEY_CREATE_SUB_KEY (4). It grants neither
// KEY_QUERY_VALUE nor DELETE.
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

#pragma GCC visibility push(default)
extern "C" {
LONG RegOpenKeyExA(HKEY parent, LPCSTR path, DWORD options, REGSAM access, PHKEY key);
LONG RegCreateKeyExA(HKEY parent, LPCSTR path, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES, PHKEY key, LPDWORD disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValueA(HKEY key, LPCSTR name);
// Only a key without sub-keys can be deleted.
LONG RegDeleteKeyA(HKEY parent, LPCSTR path);
// Sub-keys and values in the order of their names. Deleting one closes the gap: the next takes its index.
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD capacity);
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, PFILETIME lastWrite);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type, LPBYTE data,
                   LPDWORD dataLength);
}
#pragma GCC visibility pop

#define RegOpenKeyEx RegOpenKeyExA
#define RegCreateKeyEx RegCreateKeyExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValueEx RegSetValueExA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegEnumKey RegEnumKeyA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumValue RegEnumValueA
