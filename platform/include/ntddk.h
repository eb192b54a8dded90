// Kernel and HAL services: pool, memory descriptor lists, events, timers, deferred calls, spin locks, bus access.
#pragma once

#include <ntdef.h>

enum KPROCESSOR_MODE : CHAR { KernelMode, UserMode };
enum POOL_TYPE { NonPagedPool = 0, PagedPool = 1, NonPagedPoolCacheAligned = 4, PagedPoolCacheAligned = 5 };
enum MEMORY_CACHING_TYPE { MmNonCached, MmCached, MmWriteCombined };
enum LOCK_OPERATION { IoReadAccess, IoWriteAccess, IoModifyAccess };
enum MM_PAGE_PRIORITY { NormalPagePriority = 16 };
enum KWAIT_REASON { Executive };
enum PROCESSINFOCLASS { ProcessBasicInformation };

using KPRIORITY = LONG;
using ACCESS_MASK = ULONG;
using KSPIN_LOCK = ULONG_PTR;
using PKEVENT = struct KEVENT*;
using POBJECT_TYPE = const struct OBJECT_TYPE*;
using PADAPTER_OBJECT = struct ADAPTER_OBJECT*;

#ifndef EVENT_ALL_ACCESS
#define EVENT_ALL_ACCESS 0x1F0003
#endif

// Describes a buffer by its pages; their frame numbers follow the record.
struct MDL {
  MDL* Next;
  SHORT Size;
  SHORT MdlFlags;
  PVOID MappedSystemVa;
  PVOID StartVa;  // The start of the first page.
  ULONG ByteCount;
  ULONG ByteOffset;
};
using PMDL = MDL*;

inline constexpr SHORT MDL_MAPPED_TO_SYSTEM_VA = 0x1;
inline constexpr SHORT MDL_PAGES_LOCKED = 0x2;
inline constexpr SHORT MDL_SOURCE_IS_NONPAGED_POOL = 0x4;

inline PFN_NUMBER* MmGetMdlPfnArray(MDL* mdl) { return reinterpret_cast<PFN_NUMBER*>(mdl + 1); }
// Counted as an address, not as a pointer: a user's range may start in page zero, whose start is null.
inline PVOID MmGetMdlVirtualAddress(const MDL* mdl) {
  return reinterpret_cast<PVOID>(reinterpret_cast<ULONG_PTR>(mdl->StartVa) + mdl->ByteOffset);
}
inline ULONG MmGetMdlByteCount(const MDL* mdl) { return mdl->ByteCount; }
inline ULONG MmGetMdlByteOffset(const MDL* mdl) { return mdl->ByteOffset; }
inline ULONG BYTE_OFFSET(const void* address) { return reinterpret_cast<ULONG_PTR>(address) & (PAGE_SIZE - 1); }
inline ULONG ADDRESS_AND_SIZE_TO_SPAN_PAGES(const void* address, SIZE_T size) {
  return static_cast<ULONG>((BYTE_OFFSET(address) + size + PAGE_SIZE - 1) >> PAGE_SHIFT);
}

struct KDPC;
using PKDPC = KDPC*;
using PKDEFERRED_ROUTINE = void (*)(PKDPC dpc, PVOID context, PVOID argument1, PVOID argument2);

struct KDPC {
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
};

struct KTIMER {
  ULONGLONG Opaque;
};
using PKTIMER = KTIMER*;

inline constexpr ULONG DEVICE_DESCRIPTION_VERSION = 0;

struct DEVICE_DESCRIPTION {
  ULONG Version;
  BOOLEAN Master;
  BOOLEAN ScatterGather;
  BOOLEAN Dma32BitAddresses;
  BOOLEAN Dma64BitAddresses;
  ULONG BusNumber;
  INTERFACE_TYPE InterfaceType;
  ULONG MaximumLength;
};

struct PROCESS_BASIC_INFORMATION {
  NTSTATUS ExitStatus;
  PVOID PebBaseAddress;
  ULONG_PTR AffinityMask;
  KPRIORITY BasePriority;
  ULONG_PTR UniqueProcessId;
  ULONG_PTR InheritedFromUniqueProcessId;
};

inline HANDLE NtCurrentProcess() { return reinterpret_cast<HANDLE>(LONG_PTR{-1}); }

extern "C" {
// Pool. Every block starts on a page and lies below 4 GB.
PVOID ExAllocatePoolWithTag(POOL_TYPE type, SIZE_T size, ULONG tag);
void ExFreePoolWithTag(PVOID block, ULONG tag);

// Memory descriptor lists and mappings.
PMDL IoAllocateMdl(PVOID address, ULONG length, BOOLEAN secondary, BOOLEAN chargeQuota, PVOID irp);
void IoFreeMdl(PMDL mdl);
// There are no structured exceptions here: a probe that fails leaves MDL_PAGES_LOCKED clear.
void MmProbeAndLockPages(PMDL mdl, KPROCESSOR_MODE mode, LOCK_OPERATION operation);
void MmUnlockPages(PMDL mdl);
void MmBuildMdlForNonPagedPool(PMDL mdl);
PVOID MmMapLockedPagesSpecifyCache(PMDL mdl, KPROCESSOR_MODE mode, MEMORY_CACHING_TYPE caching, PVOID address,
                                   ULONG bugCheckOnFailure, MM_PAGE_PRIORITY priority);
void MmUnmapLockedPages(PVOID address, PMDL mdl);
PHYSICAL_ADDRESS MmGetPhysicalAddress(PVOID address);
BOOLEAN MmIsAddressValid(PVOID address);

// Events and object references. A null timeout waits without limit; a negative one is relative, in units of 100 ns.
extern POBJECT_TYPE* ExEventObjectType;
NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK access, POBJECT_TYPE type, KPROCESSOR_MODE mode,
                                   PVOID* object, PVOID handleInformation);
void ObfDereferenceObject(PVOID object);
LONG KeSetEvent(PKEVENT event, KPRIORITY increment, BOOLEAN wait);
NTSTATUS KeWaitForSingleObject(PVOID object, KWAIT_REASON reason, KPROCESSOR_MODE mode, BOOLEAN alertable,
                               LARGE_INTEGER* timeout);

// Deferred calls and one-shot timers.
void KeInitializeDpc(PKDPC dpc, PKDEFERRED_ROUTINE routine, PVOID context);
BOOLEAN KeInsertQueueDpc(PKDPC dpc, PVOID argument1, PVOID argument2);  // FALSE when it is queued already.
BOOLEAN KeRemoveQueueDpc(PKDPC dpc);
void KeInitializeTimer(PKTIMER timer);
BOOLEAN KeSetTimer(PKTIMER timer, LARGE_INTEGER dueTime, PKDPC dpc);
BOOLEAN KeCancelTimer(PKTIMER timer);
void KeQuerySystemTime(LARGE_INTEGER* time);

// Interrupt levels and spin locks.
KIRQL KeGetCurrentIrql();
void KeInitializeSpinLock(KSPIN_LOCK* lock);
void KeAcquireSpinLock(KSPIN_LOCK* lock, KIRQL* oldIrql);
void KeReleaseSpinLock(KSPIN_LOCK* lock, KIRQL oldIrql);
void KeAcquireSpinLockAtDpcLevel(KSPIN_LOCK* lock);
void KeReleaseSpinLockFromDpcLevel(KSPIN_LOCK* lock);

// Processes.
KPROCESSOR_MODE ExGetPreviousMode();  // Of the sender of the request being served.
HANDLE PsGetCurrentProcessId();
NTSTATUS ZwQueryInformationProcess(HANDLE process, PROCESSINFOCLASS kind, PVOID information, ULONG length,
                                   PULONG returnedLength);

// Configuration space of any device, and common buffers. An empty slot reads as 2 bytes of all ones.
ULONG HalGetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length);
ULONG HalSetBusDataByOffset(BUS_DATA_TYPE type, ULONG bus, ULONG slot, PVOID buffer, ULONG offset, ULONG length);
PADAPTER_OBJECT HalGetAdapter(DEVICE_DESCRIPTION* description, PULONG mapRegisterCount);
PVOID HalAllocateCommonBuffer(PADAPTER_OBJECT adapter, ULONG length, PPHYSICAL_ADDRESS busAddress, BOOLEAN cached);
void HalFreeCommonBuffer(PADAPTER_OBJECT adapter, ULONG length, PHYSICAL_ADDRESS busAddress, PVOID address,
                         BOOLEAN cached);
}
