// The basic types of both kernel and user mode. DWORD, LONG and ULONG are 32 bits wide and wide text is 16-bit.
#pragma once

#include <stddef.h>
#include <stdint.h>

// There is one calling convention here.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define NTAPI
#define __stdcall

// Marks an export of a module; everything else in a module is hidden.
#define DLLEXPORT extern "C" __attribute__((visibility("default")))

#define VOID void
#define FALSE 0
#define TRUE 1
#define MAX_PATH 260

using CHAR = char;
using WCHAR = char16_t;
using UCHAR = uint8_t;
using BYTE = uint8_t;
using BOOLEAN = uint8_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using INT = int;
using UINT = unsigned;
using BOOL = int;
using LONG = int32_t;
using ULONG = uint32_t;
using DWORD = uint32_t;
using LONGLONG = int64_t;
// The compiler's own name for the 64-bit integer there.
#define __int64 long long
using ULONGLONG = uint64_t;
using FLOAT = float;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = LONG;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using HANDLE = void*;
using PCHAR = CHAR*;
using PUCHAR = UCHAR*;
using PUSHORT = USHORT*;
using PLONG = LONG*;
using PULONG = ULONG*;
using PBOOLEAN = BOOLEAN*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using PSTR = CHAR*;
using LPSTR = CHAR*;
using PCSTR = const CHAR*;
using LPCSTR = const CHAR*;
using PWSTR = WCHAR*;
using LPWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using LPCWSTR = const WCHAR*;

// Each kind of handle points to a struct of its own, so that one kind does not pass for another. The struct is
// complete, as the system's headers have it, so that arithmetic on an integer cast to a handle counts as it does
// there: (HBRUSH)COLOR_WINDOW + 1 is four past COLOR_WINDOW.
#define DECLARE_HANDLE(name) \
  struct name##__ {          \
    int unused;              \
  };                         \
  using name = name##__*

union LARGE_INTEGER {
  __extension__ struct {
    ULONG LowPart;
    LONG HighPart;
  };
  LONGLONG QuadPart;
};

struct GUID {
  ULONG Data1;
  USHORT Data2;
  USHORT Data3;
  UCHAR Data4[8];

  bool operator==(const GUID& other) const { return __builtin_memcmp(this, &other, sizeof other) == 0; }
};

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

// The right and bottom edges lie outside the rectangle.
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

using POINTL = POINT;
using SIZEL = SIZE;
using LPSIZE = SIZE*;
using RECTL = RECT;
using LPPOINT = POINT*;
using LPRECT = RECT*;

// Types of registry values.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_MULTI_SZ = 7;
