// The miniport's side of kernel-mode DirectDraw, by which capture drivers get field interrupts, flips and frames.
#pragma once

#include <ntddk.h>
#include <winerror.h>

// Defines the calls and records through which a capture driver works with the display miniport.
// The driver enables interrupt sources with a callback, and from there flips surfaces, asks which
// field or surface is current, and starts transfers into its own memory. Surfaces and video ports
// are passed as pointers to the miniport's data records, wrapped in a small input record for each
// call.
inline constexpr GUID GUID_DxApi{0x8A79BEF0, 0xB915, 0x11D0, {0x91, 0x44, 0x08, 0x00, 0x36, 0xD2, 0xEF, 0x02}};

// Single bits, so sources can be joined: DDIRQ_BUSMASTER | DDIRQ_VPORT0_VSYNC is 0x6.
inline constexpr DWORD DDIRQ_DISPLAY_VSYNC = 0x1;
inline constexpr DWORD DDIRQ_BUSMASTER = 0x2;
inline constexpr DWORD DDIRQ_VPORT0_VSYNC = 0x4;
inline constexpr DWORD IRQINFO_HANDLED = 0x1;

inline constexpr DWORD DDVPFLIP_VIDEO = 0x1;
inline constexpr DWORD DDVPFLIP_VBI = 0x2;
inline constexpr DWORD DDTRANSFER_CANCEL = 0x80;

struct DDSURFACEDATA {
  DWORD dwSurfaceOffset;
  DWORD dwWidth;
  DWORD dwHeight;
  DWORD dwPitch;
  DWORD dwOverlayFlags;
  DWORD dwOverlayOffset;
  DWORD dwVideoPortId;
  DWORD dwFormatFourCC;
  DWORD dwFormatBitCount;
};

struct DDVIDEOPORTDATA {
  DWORD dwVideoPortId;
  DWORD dwOriginOffset;  // From the start of a surface to where the port writes.
  DWORD dwVBIHeight;
};

struct DX_IRQDATA {
  DWORD dwIrqFlags;
};

struct DDGETIRQINFO {
  DWORD dwFlags;
};

struct DDENABLEIRQINFO {
  DWORD dwIRQSources;
  DWORD dwLine;
  // Runs in the miniport's interrupt handling, so it must be short and must not wait.
  void (*IRQCallback)(DX_IRQDATA* data);
  DX_IRQDATA* lpIRQData;
};

struct DDSURFACEININFO {
  const DDSURFACEDATA* lpSurfaceData;
};

struct DDVIDEOPORTININFO {
  const DDVIDEOPORTDATA* lpVideoPortData;
};

struct DDFLIPOVERLAYINFO {
  const DDSURFACEDATA* lpCurrentSurface;
  const DDSURFACEDATA* lpTargetSurface;
};

struct DDFLIPVIDEOPORTINFO {
  const DDVIDEOPORTDATA* lpVideoPortData;
  const DDSURFACEDATA* lpCurrentSurface;
  const DDSURFACEDATA* lpTargetSurface;
  DWORD dwFlipVPFlags;
};

struct DDAUTOFLIPOUTINFO {
  // An index into the chain of surfaces the port flips through by itself, not an offset; the video
  // and VBI chains are counted separately.
  DWORD dwSurfaceIndex;
  DWORD dwVBISurfaceIndex;
};

struct DDTRANSFERININFO {
  const DDSURFACEDATA* lpSurfaceData;
  DWORD dwStartLine;
  DWORD dwEndLine;  // The last line that is moved.
  // Chosen by the caller and handed back by DxGetTransferStatus, which is how a finished transfer
  // is matched to its request. It is wide enough for a pointer.
  ULONG_PTR dwTransferID;
  DWORD dwTransferFlags;
  // Describes the destination pages, which must stay locked until the transfer has finished or
  // been cancelled.
  PMDL lpDestMDL;
};

// Every operation takes the interface's Context, an input and an output, and answers S_OK or E_FAIL.
struct DXAPI_INTERFACE : INTERFACE {
  // Callers reach these operations by position, so their order and signatures must agree on both
  // sides. An unnamed PVOID holds the place of an input or output that the operation does not use.
  HRESULT (*DxGetIrqInfo)(PVOID context, PVOID, DDGETIRQINFO* out);
  HRESULT (*DxEnableIrq)(PVOID context, const DDENABLEIRQINFO* in, PVOID);
  HRESULT (*DxSkipNextField)(PVOID context, PVOID, PVOID);
  HRESULT (*DxBobNextField)(PVOID context, PVOID, PVOID);
  HRESULT (*DxSetState)(PVOID context, const DDSURFACEININFO* in, DWORD* state);
  HRESULT (*DxLock)(PVOID context, const DDSURFACEININFO* in, DWORD* surfaceOffset);
  HRESULT (*DxFlipOverlay)(PVOID context, const DDFLIPOVERLAYINFO* in, PVOID);
  HRESULT (*DxFlipVideoPort)(PVOID context, const DDFLIPVIDEOPORTINFO* in, PVOID);
  HRESULT (*DxGetPolarity)(PVOID context, const DDVIDEOPORTININFO* in, DWORD* polarity);
  HRESULT (*DxGetCurrentAutoflip)(PVOID context, const DDVIDEOPORTININFO* in, DDAUTOFLIPOUTINFO* out);
  HRESULT (*DxGetPreviousAutoflip)(PVOID context, const DDVIDEOPORTININFO* in, DDAUTOFLIPOUTINFO* out);
  HRESULT (*DxTransfer)(PVOID context, const DDTRANSFERININFO* in, DWORD* polarity);
  HRESULT (*DxGetTransferStatus)(PVOID context, PVOID, ULONG_PTR* transferId);
};
