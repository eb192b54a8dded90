// The interface between the graphics engine and a display driver that leaves all 2D drawing to the engine.
// The engine makes one call into display drivers at a time.
#pragma once

#include <windef.h>
#include <winerror.h>
#include <wingdi.h>

DECLARE_HANDLE(DHPDEV);  // The driver's own name for a device.
DECLARE_HANDLE(DHSURF);  // The driver's own name for a surface.
DECLARE_HANDLE(HDEV);
DECLARE_HANDLE(HSURF);
DECLARE_HANDLE(HSEMAPHORE);
DECLARE_HANDLE(HDRVOBJ);
using FLONG = ULONG;
using PFN = void (*)();
using PEVENT = struct ENG_EVENT*;

inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x30000;

inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvAssertMode = 5;
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvSynchronize = 38;
inline constexpr ULONG INDEX_DrvGetModes = 41;
inline constexpr ULONG INDEX_LAST = 42;

struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  const DRVFN* pdrvfn;
};

struct GDIINFO {
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulVRefresh;
};

// 16 bits are 5-6-5, unless the device reports 15 bits a pixel.
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x1000;
inline constexpr FLONG MS_NOTSYSTEMMEMORY = 1;

struct DEVINFO {
  FLONG flGraphicsCaps;
  ULONG iDitherFormat;
};

struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  PVOID pvScan0;
  LONG lDelta;
  ULONG iBitmapFormat;
};

// A window that the driver tracks. Its rectangles are in the coordinates of the device's surface.
struct WNDOBJ {
  RECTL rclBounds;  // Of the visible region.
  PVOID pvConsumer;
  RECTL rclClient;
  SURFOBJ* psoOwner;
};

// With WOC_CHANGED, which ends each round of changes, the object is null.
using WNDOBJCHANGEPROC = void (*)(WNDOBJ* window, FLONG change);
inline constexpr FLONG WO_RGN_CLIENT = 2;
inline constexpr FLONG WOC_RGN_CLIENT = 2;
inline constexpr FLONG WOC_CHANGED = 0x10;
inline constexpr FLONG WOC_DELETE = 0x20;
inline constexpr ULONG CT_RECTANGLES = 0;
inline constexpr ULONG CD_ANY = 4;

struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// An object whose free procedure runs when the process that created it ends.
struct DRIVEROBJ;
using FREEOBJPROC = BOOL (*)(DRIVEROBJ* object);
struct DRIVEROBJ {
  PVOID pvObj;
  FREEOBJPROC pFreeProc;
  HDEV hdev;
  DHPDEV dhpdev;
};

inline constexpr ULONG FL_ZERO_MEMORY = 1;
inline constexpr ULONG FL_NONPAGED_MEMORY = 2;

// The driver's functions, by the types that the engine calls them with.
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* mode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                                     ULONG capsSize, GDIINFO* caps, ULONG infoSize, DEVINFO* info, HDEV device,
                                     LPWSTR deviceName, HANDLE miniport);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV device);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvAssertMode = BOOL (*)(DHPDEV pdev, BOOL enable);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG inputSize, PVOID input, ULONG outputSize,
                                PVOID output);
using PFN_DrvSynchronize = void (*)(DHPDEV pdev, RECTL* area);
// Answers the bytes written, or without a buffer the bytes needed.
using PFN_DrvGetModes = ULONG (*)(HANDLE miniport, ULONG size, DEVMODEW* modes);

#pragma GCC visibility push(default)
extern "C" {

// The driver's one export. A mode change is DrvAssertMode(old, FALSE), a new device with its surface, and then either
// the old one's surface and device disabled or, on failure, DrvAssertMode(old, TRUE).
BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data);

PVOID EngAllocMem(ULONG flags, ULONG size, ULONG tag);
void EngFreeMem(PVOID memory);
void EngDebugPrint(PCSTR text);
void YieldProcessor();
void EngQueryPerformanceCounter(LONGLONG* count);
void EngQueryPerformanceFrequency(LONGLONG* frequency);

HSEMAPHORE EngCreateSemaphore();
void EngDeleteSemaphore(HSEMAPHORE semaphore);
void EngAcquireSemaphore(HSEMAPHORE semaphore);
void EngReleaseSemaphore(HSEMAPHORE semaphore);

// Answers 0, or the miniport's error.
DWORD EngDeviceIoControl(HANDLE miniport, DWORD code, LPVOID input, DWORD inputSize, LPVOID output, DWORD outputSize,
                         LPDWORD returned);

HSURF EngCreateDeviceSurface(DHSURF surface, SIZEL size, ULONG format);
BOOL EngModifySurface(HSURF surface, HDEV device, FLONG hooks, FLONG flags, DHSURF driverSurface, PVOID scan0,
                      LONG delta, PVOID reserved);
BOOL EngDeleteSurface(HSURF surface);

// Answers null for a bad window, and -1 when the procedure already tracks it on this surface. A new object holds the
// window's present state. Objects still there when their surface is disabled get WOC_DELETE first.
WNDOBJ* EngCreateWnd(SURFOBJ* surface, HWND window, WNDOBJCHANGEPROC procedure, FLONG flags, int pixelFormat);
void EngDeleteWnd(WNDOBJ* window);
void WNDOBJ_vSetConsumer(WNDOBJ* window, PVOID consumer);
// Answers the number of visible rectangles, or ~0 when there are more than the limit.
ULONG WNDOBJ_cEnumStart(WNDOBJ* window, ULONG type, ULONG direction, ULONG limit);
// Fills an ENUMRECTS of the given size, and answers whether more rectangles remain.
BOOL WNDOBJ_bEnum(WNDOBJ* window, ULONG size, ULONG* rectangles);

// An object outlives a mode change: its dhpdev is the device that the display has when the procedure runs. The
// procedure runs while the process's memory is still there.
HDRVOBJ EngCreateDriverObj(PVOID object, FREEOBJPROC procedure, HDEV device);
BOOL EngDeleteDriverObj(HDRVOBJ object, BOOL callProcedure, BOOL locked);
HANDLE EngGetCurrentProcessId();
HANDLE EngGetCurrentThreadId();
// Leaves an error for the caller whose call into the driver fails, which it reads as its own thread's last error.
void EngSetLastError(ULONG error);

// An event of the calling process, by its handle; null when the handle names none.
PEVENT EngMapEvent(HDEV device, HANDLE userEvent, PVOID, PVOID, PVOID);
BOOL EngUnmapEvent(PEVENT event);
LONG EngSetEvent(PEVENT event);

// Whether the calling process can write the whole range.
BOOL EngProbeForReadAndWrite(PVOID address, ULONG size, ULONG alignment);
}
#pragma GCC visibility pop
