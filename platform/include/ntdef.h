// Types and status values that the kernel and the video port have in common.
#pragma once

#include <windef.h>

using NTSTATUS = LONG;
using PHYSICAL_ADDRESS = LARGE_INTEGER;
using PPHYSICAL_ADDRESS = PHYSICAL_ADDRESS*;
using PFN_NUMBER = ULONG_PTR;
using KIRQL = UCHAR;

// Tests only the sign, so STATUS_TIMEOUT (0x102) passes as a success: code that waits must compare
// for it separately. Codes from 0x80000000 up turn negative through the cast to NTSTATUS and fail,
// STATUS_DEVICE_BUSY among them.
constexpr bool NT_SUCCESS(NTSTATUS status) { return status >= 0; }

#define STATUS_SUCCESS ((NTSTATUS)0)
#define STATUS_TIMEOUT ((NTSTATUS)0x00000102)
#define STATUS_DEVICE_BUSY ((NTSTATUS)0x80000011)
#define STATUS_UNSUCCESSFUL ((NTSTATUS)0xC0000001)
#define STATUS_ACCESS_VIOLATION ((NTSTATUS)0xC0000005)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#define STATUS_NO_SUCH_DEVICE ((NTSTATUS)0xC000000E)
#define STATUS_OBJECT_TYPE_MISMATCH ((NTSTATUS)0xC0000024)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BB)
#define STATUS_ADAPTER_HARDWARE_ERROR ((NTSTATUS)0xC00000C2)
#define STATUS_OPEN_FAILED ((NTSTATUS)0xC0000136)

inline constexpr KIRQL PASSIVE_LEVEL = 0;
// Code at this level must not block or touch pageable memory.
inline constexpr KIRQL DISPATCH_LEVEL = 2;

inline constexpr ULONG PAGE_SIZE = 0x1000;
// Must stay the base 2 logarithm of PAGE_SIZE: 1 << 12 is 0x1000.
inline constexpr ULONG PAGE_SHIFT = 12;

enum INTERFACE_TYPE : LONG { Internal = 0, Isa = 1, PCIBus = 5 };
enum BUS_DATA_TYPE : LONG { Cmos = 0, PCIConfiguration = 4 };

// A slot number holds the device in bits 0-4 and the function in bits 5-7.
struct PCI_COMMON_HEADER {
  USHORT VendorID;
  USHORT DeviceID;
  USHORT Command;
  USHORT Status;
  UCHAR RevisionID;
  UCHAR ProgIf;
  UCHAR SubClass;
  UCHAR BaseClass;
  UCHAR CacheLineSize;
  UCHAR LatencyTimer;
  UCHAR HeaderType;
  UCHAR BIST;
  // Bit 0 tells an I/O range (1) from a memory range (0). The low bits are flags and must be
  // masked off before the rest is used as an address.
  ULONG BaseAddresses[6];
  ULONG CIS;
  USHORT SubVendorID;
  USHORT SubSystemID;
  ULONG ROMBaseAddress;
  // The offset in configuration space of the first capability, meaningful only when Status has
  // PCI_STATUS_CAPABILITIES_LIST set.
  UCHAR CapabilitiesPtr;
  UCHAR Reserved[7];
  UCHAR InterruptLine;
  UCHAR InterruptPin;
  UCHAR MinimumGrant;
  UCHAR MaximumLatency;
};
static_assert(sizeof(PCI_COMMON_HEADER) == 64);

inline constexpr USHORT PCI_ENABLE_IO_SPACE = 0x1;
inline constexpr USHORT PCI_ENABLE_MEMORY_SPACE = 0x2;
inline constexpr USHORT PCI_ENABLE_BUS_MASTER = 0x4;
inline constexpr USHORT PCI_STATUS_CAPABILITIES_LIST = 0x10;
// A bit of HeaderType, whose other bits give the header's layout, so mask it off before comparing
// the type.
inline constexpr UCHAR PCI_MULTIFUNCTION = 0x80;
inline constexpr UCHAR PCI_CAPABILITY_ID_AGP = 2;
inline constexpr UCHAR PCI_CLASS_DISPLAY_CTLR = 3;
inline constexpr UCHAR PCI_CLASS_BRIDGE_DEV = 6;

// The head of every interface record that one driver hands to another.
struct INTERFACE {
  // Size and Version come first so that both drivers can tell which record they share before using
  // what follows. Context is what the two reference routines take as their argument.
  USHORT Size;
  USHORT Version;
  PVOID Context;
  void (*InterfaceReference)(PVOID context);
  void (*InterfaceDereference)(PVOID context);
};
using PINTERFACE = INTERFACE*;
