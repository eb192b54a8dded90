// The video port: the callbacks that a miniport registers and the services that it may call.
#pragma once

#include <ntddvdeo.h>
#include <ntdef.h>
#include <videoagp.h>
#include <winerror.h>

using VP_STATUS = LONG;
using PEVENT = struct ENG_EVENT*;
using PVP_DMA_ADAPTER = struct VP_DMA_ADAPTER*;

// Resources.

struct VIDEO_ACCESS_RANGE {
  // This is a bus address, which the processor cannot dereference: it must first go through
  // VideoPortGetDeviceBase or VideoPortMapMemory.
  PHYSICAL_ADDRESS RangeStart;
  ULONG RangeLength;
  // Nonzero when the range lies in port I/O space and zero for memory space; the mapping call must
  // be told the same space.
  UCHAR RangeInIoSpace;
  UCHAR RangeVisible;
  UCHAR RangeShareable;
  UCHAR RangePassive;
};
using PVIDEO_ACCESS_RANGE = VIDEO_ACCESS_RANGE*;

inline constexpr UCHAR VIDEO_RANGE_PASSIVE_DECODE = 1;

// Memory space is the absence of the I/O bit, so it cannot be tested with &. The other values are
// bits that combine: a user-mode mapping with P6CACHE is 0x2 | 0x8 = 0xA.
inline constexpr ULONG VIDEO_MEMORY_SPACE_MEMORY = 0x0;
inline constexpr ULONG VIDEO_MEMORY_SPACE_IO = 0x1;
inline constexpr ULONG VIDEO_MEMORY_SPACE_USER_MODE = 0x2;
inline constexpr ULONG VIDEO_MEMORY_SPACE_P6CACHE = 0x8;

struct VIDEO_PORT_CONFIG_INFO {
  ULONG Length;
  ULONG SystemIoBusNumber;
  INTERFACE_TYPE AdapterInterfaceType;
  ULONG BusInterruptLevel;
  ULONG BusInterruptVector;
  ULONG NumEmulatorAccessEntries;
  PVOID EmulatorAccessEntries;
  ULONG_PTR EmulatorAccessEntriesContext;
  PHYSICAL_ADDRESS VdmPhysicalVideoMemoryAddress;
  ULONG VdmPhysicalVideoMemoryLength;
  ULONG HardwareStateSize;
  // The result is untyped, and null for a name that the port does not have. Check it, then cast it
  // to the service's exact signature before the call.
  PVOID (*VideoPortGetProcAddress)(PVOID extension, PCSTR name);
  PWSTR DriverRegistryPath;
  ULONGLONG SystemMemorySize;
};
using PVIDEO_PORT_CONFIG_INFO = VIDEO_PORT_CONFIG_INFO*;

// Requests.

struct STATUS_BLOCK {
  VP_STATUS Status;
  // For a request that returns data, the number of bytes written to the output buffer.
  ULONG_PTR Information;
};

// Input and output share one buffer.
struct VIDEO_REQUEST_PACKET {
  ULONG IoControlCode;
  // The outcome of a request travels through this block, not through the BOOLEAN that HwStartIO
  // returns.
  STATUS_BLOCK* StatusBlock;
  PVOID InputBuffer;
  ULONG InputBufferLength;
  // Output overwrites the input bytes, so a handler must copy the input fields that it still needs
  // before it writes its first output field.
  PVOID OutputBuffer;
  ULONG OutputBufferLength;
};
using PVIDEO_REQUEST_PACKET = VIDEO_REQUEST_PACKET*;

// Child devices and interfaces.

enum VIDEO_CHILD_TYPE { Monitor = 1, NonPrimaryChip, VideoChip, Other };

struct VIDEO_CHILD_ENUM_INFO {
  ULONG Size;
  ULONG ChildDescriptorSize;
  ULONG ChildIndex;
  ULONG ACPIHwId;
  PVOID ChildHwDeviceExtension;
};
using PVIDEO_CHILD_ENUM_INFO = VIDEO_CHILD_ENUM_INFO*;

// Stands for the adapter itself where the power callbacks otherwise get the id of a child.
inline constexpr ULONG DISPLAY_ADAPTER_HW_ID = 0xFFFFFFFF;
// This answer keeps the enumeration going with the next index. VIDEO_ENUM_INVALID_DEVICE skips
// just the present child and also goes on, while VIDEO_ENUM_NO_MORE_DEVICES ends it.
inline constexpr VP_STATUS VIDEO_ENUM_MORE_DEVICES = ERROR_CONTINUE;
inline constexpr VP_STATUS VIDEO_ENUM_NO_MORE_DEVICES = ERROR_NO_MORE_DEVICES;
inline constexpr VP_STATUS VIDEO_ENUM_INVALID_DEVICE = ERROR_INVALID_NAME;
inline constexpr ULONG VIDEO_DUALVIEW_REMOVABLE = 0x1;

struct QUERY_INTERFACE {
  const GUID* InterfaceType;
  USHORT Size;
  USHORT Version;
  // The caller owns this record and gives its room in Size. Compare Size and Version with the
  // interface asked for before filling it, or the write may run past its end.
  PINTERFACE Interface;
  PVOID InterfaceSpecificData;
};
using PQUERY_INTERFACE = QUERY_INTERFACE*;

// Registration.

struct VIDEO_HW_INITIALIZATION_DATA {
  // Tells the port how much of this structure it may read: one of the two SIZE_OF constants below,
  // chosen by the system that the miniport runs on.
  ULONG HwInitDataSize;
  INTERFACE_TYPE AdapterInterfaceType;
  VP_STATUS(*HwFindAdapter)
  (PVOID extension, PVOID context, PWSTR arguments, PVIDEO_PORT_CONFIG_INFO config, PUCHAR again);
  BOOLEAN (*HwInitialize)(PVOID extension);
  // Answers TRUE only when the device raised the interrupt. On a shared line, FALSE lets the other
  // devices' handlers have their turn.
  BOOLEAN (*HwInterrupt)(PVOID extension);
  BOOLEAN (*HwStartIO)(PVOID extension, PVIDEO_REQUEST_PACKET request);
  // The port allocates this many bytes for each adapter and passes them as the extension argument
  // of the callbacks.
  ULONG HwDeviceExtensionSize;
  ULONG StartingDeviceNumber;
  BOOLEAN (*HwResetHw)(PVOID extension, ULONG columns, ULONG rows);
  void (*HwTimer)(PVOID extension);
  PVOID HwStartDma;
  VP_STATUS (*HwSetPowerState)(PVOID extension, ULONG id, PVIDEO_POWER_MANAGEMENT power);
  VP_STATUS (*HwGetPowerState)(PVOID extension, ULONG id, PVIDEO_POWER_MANAGEMENT power);
  VP_STATUS(*HwGetVideoChildDescriptor)
  (PVOID extension, PVIDEO_CHILD_ENUM_INFO info, VIDEO_CHILD_TYPE* type, PUCHAR descriptor, PULONG id, PULONG reserved);
  VP_STATUS (*HwQueryInterface)(PVOID extension, PQUERY_INTERFACE query);
  ULONG HwChildDeviceExtensionSize;
  PVIDEO_ACCESS_RANGE HwLegacyResourceList;
  ULONG HwLegacyResourceCount;
  PVOID HwGetLegacyResources;
  BOOLEAN AllowEarlyEnumeration;
  ULONG Reserved;  // Not known to Windows 2000.
};

// The older size ends where Reserved begins, so Reserved has to stay the last field. With 8-byte
// pointers and 4-byte ULONG and enum types, AllowEarlyEnumeration sits at 136, three bytes of
// padding follow, and the two sizes are 140 and 144.
inline constexpr ULONG SIZE_OF_W2K_VIDEO_HW_INITIALIZATION_DATA = offsetof(VIDEO_HW_INITIALIZATION_DATA, Reserved);
inline constexpr ULONG SIZE_OF_WXP_VIDEO_HW_INITIALIZATION_DATA = sizeof(VIDEO_HW_INITIALIZATION_DATA);

// Arguments of the services.

struct VIDEO_X86_BIOS_ARGUMENTS {
  // The registers go in and come back in the same fields. A VESA call reports its success as
  // 0x004F in the low word of Eax, so test that besides the VP_STATUS, which tells only whether
  // the interrupt ran.
  ULONG Eax;
  ULONG Ebx;
  ULONG Ecx;
  ULONG Edx;
  ULONG Esi;
  ULONG Edi;
  ULONG Ebp;
};

struct VPOSVERSIONINFO {
  // Set to the structure's size before VideoPortGetVersion is called.
  ULONG Size;
  ULONG MajorVersion;
  ULONG MinorVersion;
  ULONG BuildNumber;
  USHORT ServicePackMajor;
  USHORT ServicePackMinor;
};

struct VP_DEVICE_DESCRIPTION {
  BOOLEAN ScatterGather;
  BOOLEAN Dma32BitAddresses;
  BOOLEAN Dma64BitAddresses;
  ULONG MaximumLength;
};

// State shared with HwInterrupt needs at least VpMediumPriority, which holds off the device's
// interrupt while the routine runs.
enum VIDEO_SYNCHRONIZE_PRIORITY { VpLowPriority, VpMediumPriority, VpHighPriority };
enum VIDEO_PORT_SERVICES { VideoPortServicesAGP = 1 };
// Bit 0x1 selects paged memory and bit 0x4 adds cache alignment, so 1 | 4 = 5. Paged memory must
// not be touched from an interrupt or deferred routine, where a page fault cannot be served.
enum VP_POOL_TYPE { VpNonPagedPool = 0, VpPagedPool = 1, VpNonPagedPoolCacheAligned = 4, VpPagedPoolCacheAligned = 5 };
enum VP_LOCK_OPERATION { VpReadAccess, VpWriteAccess, VpModifyAccess };

using PMINIPORT_SYNCHRONIZE_ROUTINE = BOOLEAN (*)(PVOID context);
using PMINIPORT_DPC_ROUTINE = void (*)(PVOID extension, PVOID context);
using PMINIPORT_GET_REGISTRY_ROUTINE = VP_STATUS (*)(PVOID extension, PVOID context, PWSTR name, PVOID data,
                                                     ULONG length);
using PVIDEO_BUGCHECK_CALLBACK = void (*)(PVOID extension, ULONG bugcheckCode, PUCHAR buffer, ULONG length);

extern "C" {
ULONG VideoPortInitialize(PVOID driverObject, PVOID registryPath, VIDEO_HW_INITIALIZATION_DATA* data, PVOID context);

// Resources and mappings.
VP_STATUS VideoPortGetAccessRanges(PVOID extension, ULONG requestedCount, PVOID requested, ULONG rangeCount,
                                   PVIDEO_ACCESS_RANGE ranges, PVOID vendorId, PVOID deviceId, PULONG slot);
// Also claims the ranges for the adapter, so it comes before they are mapped.
VP_STATUS VideoPortVerifyAccessRanges(PVOID extension, ULONG rangeCount, PVIDEO_ACCESS_RANGE ranges);
VP_STATUS VideoPortSetTrappedEmulatorPorts(PVOID extension, ULONG rangeCount, PVIDEO_ACCESS_RANGE ranges);
// Answers null on failure. Undo the mapping with VideoPortFreeDeviceBase; VideoPortUnmapMemory is
// the partner of VideoPortMapMemory.
PVOID VideoPortGetDeviceBase(PVOID extension, PHYSICAL_ADDRESS address, ULONG length, UCHAR space);
void VideoPortFreeDeviceBase(PVOID extension, PVOID mapping);
// *mapping carries a process handle in (null for the kernel) and the mapping out.
VP_STATUS VideoPortMapMemory(PVOID extension, PHYSICAL_ADDRESS address, PULONG length, PULONG space, PVOID* mapping);
// The process must be the one for which the mapping was made.
VP_STATUS VideoPortUnmapMemory(PVOID extension, PVOID mapping, HANDLE process);
// The image stays the port's and lasts until the next call; a length of 0 frees it.
PVOID VideoPortGetRomImage(PVOID extension, PVOID unused1, ULONG unused2, ULONG length);
BOOLEAN VideoPortScanRom(PVOID extension, const UCHAR* rom, ULONG length, const UCHAR* text);
// Answers the number of bytes transferred; a count below length means that the buffer is not
// completely filled.
ULONG VideoPortGetBusData(PVOID extension, BUS_DATA_TYPE type, ULONG slot, PVOID buffer, ULONG offset, ULONG length);
ULONG VideoPortSetBusData(PVOID extension, BUS_DATA_TYPE type, ULONG slot, PVOID buffer, ULONG offset, ULONG length);
VP_STATUS VideoPortQueryServices(PVOID extension, VIDEO_PORT_SERVICES services, PINTERFACE record);
PVOID VideoPortGetAssociatedDeviceExtension(PVOID deviceObject);

// Registers and ports. A mapped register aperture or port range can be reached only through these.
UCHAR VideoPortReadRegisterUchar(const UCHAR* address);
USHORT VideoPortReadRegisterUshort(const USHORT* address);
ULONG VideoPortReadRegisterUlong(const ULONG* address);
void VideoPortWriteRegisterUchar(PUCHAR address, UCHAR value);
void VideoPortWriteRegisterUshort(PUSHORT address, USHORT value);
void VideoPortWriteRegisterUlong(PULONG address, ULONG value);
UCHAR VideoPortReadPortUchar(const UCHAR* port);
ULONG VideoPortReadPortUlong(const ULONG* port);
void VideoPortWritePortUchar(PUCHAR port, UCHAR value);
void VideoPortWritePortUshort(PUSHORT port, USHORT value);
void VideoPortWritePortUlong(PULONG port, ULONG value);
// Spins without giving up the processor, so keep the delay short: 1000 blocks it for a whole
// millisecond.
void VideoPortStallExecution(ULONG microseconds);
VP_STATUS VideoPortInt10(PVOID extension, VIDEO_X86_BIOS_ARGUMENTS* arguments);

// The view's registry key. A backslash in a name reaches a subkey. A missing value answers ERROR_INVALID_PARAMETER,
// any other the routine's result.
VP_STATUS VideoPortGetRegistryParameters(PVOID extension, PCWSTR name, UCHAR isFileName,
                                         PMINIPORT_GET_REGISTRY_ROUTINE routine, PVOID context);
// The length counts bytes, not characters.
VP_STATUS VideoPortSetRegistryParameters(PVOID extension, PCWSTR name, const void* data, ULONG length);

// Interrupts, deferred calls and the rest.
VP_STATUS VideoPortEnableInterrupt(PVOID extension);
VP_STATUS VideoPortDisableInterrupt(PVOID extension);
// Answers FALSE when the routine is already queued. Several interrupts can thus end in one call,
// and the routine should handle all the work pending, not one item per call.
BOOLEAN VideoPortQueueDpc(PVOID extension, PMINIPORT_DPC_ROUTINE routine, PVOID context);
// Passes on the routine's own answer. The routine runs with other work held off, so it must be
// brief and must not wait.
BOOLEAN VideoPortSynchronizeExecution(PVOID extension, VIDEO_SYNCHRONIZE_PRIORITY priority,
                                      PMINIPORT_SYNCHRONIZE_ROUTINE routine, PVOID context);
UCHAR VideoPortGetCurrentIrql();
void VideoPortStopTimer(PVOID extension);
// Makes the port call HwGetVideoChildDescriptor again, so that newly attached or removed children
// are noticed.
VP_STATUS VideoPortEnumerateChildren(PVOID extension, PVOID unused);
void VideoPortLogError(PVOID extension, PVIDEO_REQUEST_PACKET request, VP_STATUS code, ULONG uniqueValue);

// Services that Windows 2000 lacks. A miniport that runs there too finds them with VideoPortGetProcAddress.
PVOID VideoPortAllocatePool(PVOID extension, VP_POOL_TYPE type, SIZE_T size, ULONG tag);
void VideoPortFreePool(PVOID extension, PVOID block);
PVP_DMA_ADAPTER VideoPortGetDmaAdapter(PVOID extension, VP_DEVICE_DESCRIPTION* description);
// One block with two addresses: the result is for the processor, *busAddress for the device. Keep
// both, with the length and the cached flag, because the release call wants them all back.
PVOID VideoPortAllocateCommonBuffer(PVOID extension, PVP_DMA_ADAPTER adapter, ULONG length,
                                    PPHYSICAL_ADDRESS busAddress, BOOLEAN cached, PVOID unused);
void VideoPortReleaseCommonBuffer(PVOID extension, PVP_DMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS busAddress,
                                  PVOID address, BOOLEAN cached);
VP_STATUS VideoPortCreateSecondaryDisplay(PVOID extension, PVOID* secondaryExtension, ULONG flags);
VP_STATUS VideoPortGetVersion(PVOID extension, VPOSVERSIONINFO* version);
// Null when the pages cannot be locked. Every successful lock needs its VideoPortUnlockBuffer, or
// the pages stay pinned.
PVOID VideoPortLockBuffer(PVOID extension, PVOID address, ULONG length, VP_LOCK_OPERATION operation);  // An MDL.
void VideoPortUnlockBuffer(PVOID extension, PVOID mdl);
// Takes an event object, or an event handle of the process that registered it.
LONG VideoPortSetEvent(PVOID extension, PEVENT event);
// The callback runs while the system is going down, so it must not wait or allocate; it writes at
// most the given length into the buffer.
VP_STATUS VideoPortRegisterBugcheckCallback(PVOID extension, ULONG bugcheckCode, PVIDEO_BUGCHECK_CALLBACK callback,
                                            ULONG dataSize);
}
