// INF files: opening one with others appended to it, reading the lines of its sections, and running the registry
// directives of an install section into a key. Include <windows.h> first.
#pragma once

#include <windows.h>

using HINF = void*;

inline constexpr DWORD INF_STYLE_WIN4 = 2;

// The setup library's own errors.
#define ERROR_SECTION_NOT_FOUND 0xE0000201
#define ERROR_LINE_NOT_FOUND 0xE0000202
#define ERROR_CLASS_MISMATCH 0xE0000203
#define ERROR_CANTWRITE 1013
inline constexpr UINT SPINST_REGISTRY = 0x4;

// AddReg flags: the value's type.
inline constexpr DWORD FLG_ADDREG_BINVALUETYPE = 0x1;
inline constexpr DWORD FLG_ADDREG_NOCLOBBER = 0x2;
inline constexpr DWORD FLG_ADDREG_TYPE_MULTI_SZ = 0x10000;
inline constexpr DWORD FLG_ADDREG_TYPE_EXPAND_SZ = 0x20000;
inline constexpr DWORD FLG_ADDREG_TYPE_DWORD = 0x10001;

// Where one line of a section stands.
struct INFCONTEXT {
  PVOID Inf;
  PVOID CurrentInf;
  UINT Section;
  UINT Line;
};
using PINFCONTEXT = INFCONTEXT*;

#pragma GCC visibility push(default)
extern "C" {
// INVALID_HANDLE_VALUE when the file is missing, is no INF of the given class (none: any class), or lacks the
// [Version] section with a signature.
HINF SetupOpenInfFileA(LPCSTR fileName, LPCSTR infClass, DWORD style, UINT* errorLine);
// Adds the file's sections to an open INF: a section that both name gets the new lines behind the old.
BOOL SetupOpenAppendInfFileA(LPCSTR fileName, HINF inf, UINT* errorLine);
void SetupCloseInfFile(HINF inf);
// -1 when the section is missing.
LONG SetupGetLineCountA(HINF inf, LPCSTR section);
BOOL SetupGetLineByIndexA(HINF inf, LPCSTR section, DWORD index, PINFCONTEXT context);
// Field 0 is the line's key (the text before '='), fields 1 onward its comma-separated values, with strings
// substituted and quotes removed. False for a field the line does not have, or a buffer too small for it.
BOOL SetupGetStringFieldA(PINFCONTEXT context, DWORD field, PSTR buffer, DWORD size, DWORD* requiredSize);
// Of the flags only SPINST_REGISTRY is done: the section's DelReg and AddReg directives, with HKR standing for
// relativeKey. Files are not copied, so the source root, copy flags, callback and device arguments are not read.
BOOL SetupInstallFromInfSectionA(HWND owner, HINF inf, LPCSTR section, UINT flags, HKEY relativeKey, PCSTR sourceRoot,
                                 UINT copyFlags, PVOID callback, PVOID context, PVOID deviceInfoSet,
                                 PVOID deviceInfoData);
}
#pragma GCC visibility pop

#define SetupOpenInfFile SetupOpenInfFileA
#define SetupOpenAppendInfFile SetupOpenAppendInfFileA
#define SetupGetLineCount SetupGetLineCountA
#define SetupGetLineByIndex SetupGetLineByIndexA
#define SetupGetStringField SetupGetStringFieldA
#define SetupInstallFromInfSection SetupInstallFromInfSectionA
