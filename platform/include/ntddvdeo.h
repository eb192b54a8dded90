// The standard I/O control requests between a display driver and its miniport, and their records.
#pragma once

#include <windef.h>

// Fixes the request codes and record layouts that a display driver and its miniport must agree on
// byte for byte. A request carries one of the codes plus a record as its input or output buffer:
// mode queries return mode records, palette requests take a counted table, and mapping requests
// exchange addresses and lengths. Since both sides read raw buffers, field order and width are
// part of the contract. The codes follow the CTL_CODE layout: 0x23040C is device type 0x23 and
// function 0x103, buffered, with no access demanded.
inline constexpr ULONG IOCTL_VIDEO_HANDLE_VIDEOPARAMETERS = 0x230020;
inline constexpr ULONG IOCTL_VIDEO_QUERY_AVAIL_MODES = 0x230400;
inline constexpr ULONG IOCTL_VIDEO_QUERY_NUM_AVAIL_MODES = 0x230404;
inline constexpr ULONG IOCTL_VIDEO_QUERY_CURRENT_MODE = 0x230408;
inline constexpr ULONG IOCTL_VIDEO_SET_CURRENT_MODE = 0x23040C;
inline constexpr ULONG IOCTL_VIDEO_RESET_DEVICE = 0x230410;
inline constexpr ULONG IOCTL_VIDEO_SET_PALETTE_REGISTERS = 0x230418;
inline constexpr ULONG IOCTL_VIDEO_SET_COLOR_REGISTERS = 0x23041C;
inline constexpr ULONG IOCTL_VIDEO_MAP_VIDEO_MEMORY = 0x230458;
inline constexpr ULONG IOCTL_VIDEO_UNMAP_VIDEO_MEMORY = 0x23045C;
inline constexpr ULONG IOCTL_VIDEO_QUERY_PUBLIC_ACCESS_RANGES = 0x230460;
inline constexpr ULONG IOCTL_VIDEO_FREE_PUBLIC_ACCESS_RANGES = 0x230464;
inline constexpr ULONG IOCTL_VIDEO_SET_POWER_MANAGEMENT = 0x23046C;
inline constexpr ULONG IOCTL_VIDEO_GET_POWER_MANAGEMENT = 0x230470;
inline constexpr ULONG IOCTL_VIDEO_SHARE_VIDEO_MEMORY = 0x230474;
inline constexpr ULONG IOCTL_VIDEO_UNSHARE_VIDEO_MEMORY = 0x230478;
inline constexpr ULONG IOCTL_VIDEO_GET_CHILD_STATE = 0x230480;
inline constexpr ULONG IOCTL_VIDEO_VALIDATE_CHILD_STATE_CONFIGURATION = 0x230484;
inline constexpr ULONG IOCTL_VIDEO_SET_CHILD_STATE_CONFIGURATION = 0x230488;
inline constexpr ULONG IOCTL_VIDEO_SWITCH_DUALVIEW = 0x23048C;

// Modes.

struct VIDEO_NUM_MODES {
  ULONG NumModes;
  // The size in bytes of one mode record. The buffer for the list of modes needs NumModes times
  // this, so 10 modes of 80 bytes take 800.
  ULONG ModeInformationLength;
};

struct VIDEO_MODE_INFORMATION {
  ULONG Length;
  ULONG ModeIndex;
  ULONG VisScreenWidth;
  ULONG VisScreenHeight;
  // Bytes from the start of one scan line to the next, which may exceed the visible width: 1024
  // pixels at 32 bits need at least 4096.
  ULONG ScreenStride;
  ULONG NumberOfPlanes;
  ULONG BitsPerPlane;
  ULONG Frequency;
  ULONG XMillimeter;
  ULONG YMillimeter;
  ULONG NumberRedBits;
  ULONG NumberGreenBits;
  ULONG NumberBlueBits;
  ULONG RedMask;
  ULONG GreenMask;
  ULONG BlueMask;
  // A combination of the VIDEO_MODE_ bits below; bits private to a driver go in
  // DriverSpecificAttributeFlags.
  ULONG AttributeFlags;
  ULONG VideoMemoryBitmapWidth;
  ULONG VideoMemoryBitmapHeight;
  ULONG DriverSpecificAttributeFlags;
};
static_assert(sizeof(VIDEO_MODE_INFORMATION) == 80);

inline constexpr ULONG VIDEO_MODE_COLOR = 0x1;
inline constexpr ULONG VIDEO_MODE_GRAPHICS = 0x2;
inline constexpr ULONG VIDEO_MODE_PALETTE_DRIVEN = 0x4;
inline constexpr ULONG VIDEO_MODE_MANAGED_PALETTE = 0x8;
inline constexpr ULONG VIDEO_MODE_INTERLACED = 0x10;

// Palettes.

struct VIDEO_CLUTDATA {
  UCHAR Red;
  UCHAR Green;
  UCHAR Blue;
  UCHAR Unused;
};

// NumEntries entries follow the two counts.
struct VIDEO_CLUT {
  USHORT NumEntries;
  USHORT FirstEntry;
  // The array is declared with one element but sized by NumEntries, so a buffer takes 4 + 4 *
  // NumEntries bytes: 1028 for a full palette of 256.
  union {
    VIDEO_CLUTDATA RgbArray;
    ULONG RgbLong;
  } LookupTable[1];
};

// Mappings.

struct VIDEO_MEMORY {
  PVOID RequestedVirtualAddress;
};

struct VIDEO_MEMORY_INFORMATION {
  PVOID VideoRamBase;
  ULONG VideoRamLength;
  // The visible frame buffer may start inside the mapped video memory, so its base and length are
  // given apart from those of the whole.
  PVOID FrameBufferBase;
  ULONG FrameBufferLength;
};

struct VIDEO_PUBLIC_ACCESS_RANGES {
  ULONG InIoSpace;
  ULONG MappedInIoSpace;
  PVOID VirtualAddress;
};

struct VIDEO_SHARE_MEMORY {
  HANDLE ProcessHandle;
  ULONG ViewOffset;
  ULONG ViewSize;
  PVOID RequestedVirtualAddress;
};

struct VIDEO_SHARE_MEMORY_INFORMATION {
  ULONG SharedViewOffset;
  ULONG SharedViewSize;
  PVOID VirtualAddress;
};

// Power and child devices.

enum VIDEO_POWER_STATE : ULONG {
  VideoPowerUnspecified,
  VideoPowerOn,
  VideoPowerStandBy,
  VideoPowerSuspend,
  VideoPowerOff,
  VideoPowerHibernate,
  VideoPowerShutdown,
};

struct VIDEO_POWER_MANAGEMENT {
  ULONG Length;
  ULONG DPMSVersion;
  // Holds a VIDEO_POWER_STATE value as a plain ULONG.
  ULONG PowerState;
};
using PVIDEO_POWER_MANAGEMENT = VIDEO_POWER_MANAGEMENT*;

inline constexpr ULONG VIDEO_CHILD_ACTIVE = 0x1;
inline constexpr ULONG VIDEO_CHILD_DETACHED = 0x2;

struct VIDEO_CHILD_STATE {
  ULONG Id;
  ULONG State;
};

// Count states follow the count.
struct VIDEO_CHILD_STATE_CONFIGURATION {
  // sizeof covers one state only. A configuration of n children takes 4 + 8 * n bytes, so two need
  // 20.
  ULONG Count;
  VIDEO_CHILD_STATE ChildStateArray[1];
};

// TV output.

struct VIDEOPARAMETERS {
  GUID Guid;
  ULONG dwOffset;
  ULONG dwCommand;
  ULONG dwFlags;
  ULONG dwMode;
  ULONG dwTVStandard;
  ULONG dwAvailableModes;
  ULONG dwAvailableTVStandard;
  UCHAR Further[312];  // Picture controls and copy protection, which our driver leaves as they are.
};
// 16 bytes of GUID, seven ULONGs and the 312 further bytes make 356; a field added above must be
// taken out of Further.
static_assert(sizeof(VIDEOPARAMETERS) == 356);

inline constexpr GUID GUID_VIDEOPARAMETERS = {
    0x02C62061, 0x1097, 0x11D1, {0x92, 0x0F, 0x00, 0xA0, 0x24, 0xDF, 0x15, 0x6E}};
inline constexpr ULONG VP_COMMAND_GET = 1;
inline constexpr ULONG VP_COMMAND_SET = 2;
// Set in dwFlags to mark the mode fields as valid. Modes and standards are single bits, so the
// dwAvailable fields can hold several at once.
inline constexpr ULONG VP_FLAGS_TV_MODE = 0x1;
inline constexpr ULONG VP_MODE_WIN_GRAPHICS = 0x1;
inline constexpr ULONG VP_MODE_TV_PLAYBACK = 0x2;
inline constexpr ULONG VP_TV_STANDARD_NTSC_M = 0x1;
inline constexpr ULONG VP_TV_STANDARD_WIN_VGA = 0x8000;
