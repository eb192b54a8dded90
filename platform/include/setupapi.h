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
#define ERROR_NO_SUCH_DEVINST 0xE000020B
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

// Device lists and the device-installation framework's calls to co-installers.
using HDEVINFO = void*;

inline constexpr DWORD DIGCF_PRESENT = 0x2;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x4;
inline constexpr DWORD SPDRP_SERVICE = 0x4;

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  ULONG_PTR Reserved;
};
using PSP_DEVINFO_DATA = SP_DEVINFO_DATA*;

using DI_FUNCTION = UINT;
inline constexpr DI_FUNCTION DIF_INSTALLDEVICE = 2;
inline constexpr DI_FUNCTION DIF_REMOVE = 5;

// The framework's record for one co-installer and one call: a second call, after the device's installation, has
// PostProcessing set.
struct COINSTALLER_CONTEXT_DATA {
  BOOL PostProcessing;
  DWORD InstallResult;
  PVOID PrivateData;
};
using PCOINSTALLER_CONTEXT_DATA = COINSTALLER_CONTEXT_DATA*;
using CoInstallerProc = DWORD (*)(DI_FUNCTION function, HDEVINFO set, PSP_DEVINFO_DATA device,
                                  PCOINSTALLER_CONTEXT_DATA context);

// A co-installer's answer that asks for the call after the installation.
#define ERROR_DI_POSTPROCESSING_REQUIRED 0xE0000226

#pragma GCC visibility push(default)
extern "C" {
// Every device that the machine's enumeration key holds, of every class (DIGCF_ALLCLASSES, without a class), present or
// not.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA device);
// Of the properties only SPDRP_SERVICE, the device's "Service" text.
BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, PSP_DEVINFO_DATA device, DWORD property, LPDWORD type,
                                       LPBYTE buffer, DWORD size, LPDWORD needed);
// Takes the device's key and its driver's class key away. The co-installers are not called: the framework does that
// around its own removal, which ends here.
BOOL SetupDiRemoveDevice(HDEVINFO set, PSP_DEVINFO_DATA device);
BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set);
// The platform's uninstall action, as rundll32 runs it: "SECTION FLAGS INF", the section's registry directives.
void SetupInfObjectInstallAction(HWND window, HINSTANCE instance, LPSTR arguments, int show);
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

#define SetupDiGetClassDevs SetupDiGetClassDevsA
#define SetupDiGetDeviceRegistryProperty SetupDiGetDeviceRegistryPropertyA
#define SetupOpenInfFile SetupOpenInfFileA
#define SetupOpenAppendInfFile SetupOpenAppendInfFileA
#define SetupGetLineCount SetupGetLineCountA
#define SetupGetLineByIndex SetupGetLineByIndexA
#define SetupGetStringField SetupGetStringFieldA
#define SetupInstallFromInfSection SetupInstallFromInfSectionA
