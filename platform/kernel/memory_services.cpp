// Pool, common buffers and memory descriptor lists.

#include <ntddk.h>

#include <cctype>
#include <new>
#include <string_view>

#include "platform/kernel/kernel.h"

using namespace sim;

// Implements the kernel's memory routines on the current Kernel. Pool blocks, common buffers and
// descriptor lists come from Kernel::Allocate and go back through Kernel::Free, each under its own
// kind. A descriptor list is made by IoAllocateMdl, gets its frames from MmProbeAndLockPages or
// MmBuildMdlForNonPagedPool, and can be mapped only after one of these. MdlFlags carries that
// state from call to call, while the ledger keeps the page locks and user mappings that are still
// out.
struct ADAPTER_OBJECT {};

namespace {

constexpr std::string_view kPoolBlock = "pool block";
constexpr std::string_view kCommonBuffer = "common buffer";
constexpr std::string_view kMdl = "memory descriptor list";
constexpr std::string_view kPageLock = "page lock";
constexpr std::string_view kUserMapping = "user mapping of kernel memory";

constexpr ULONG kLongestMdl = 64 * kMegabyte;

// Reads the tag from its lowest byte up, so 0x6C6F6F50 gives "Pool". Unprintable bytes become
// question marks, and a tag of zero gives an empty text.
std::string TagText(ULONG tag) {
  std::string text;
  for (; tag != 0; tag >>= 8) text += std::isprint(tag & 0xFF) ? static_cast<char>(tag) : '?';
  return text;
}

// Counts the pages touched, not the bytes divided by the page size: 2 bytes at offset 0xFFF span
// two pages.
ULONG PageCount(const MDL& mdl) { return ADDRESS_AND_SIZE_TO_SPAN_PAGES(MmGetMdlVirtualAddress(&mdl), mdl.ByteCount); }

void* PageAt(const MDL& mdl, ULONG page) {
  return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(mdl.StartVa) + uintptr_t{page} * PAGE_SIZE);
}

// Video memory and the AGP aperture are on the bus already.
std::optional<uint32_t> DeviceAddressOf(const Kernel& kernel, const void* address) {
  const std::optional<uint32_t> inVideoMemory = kernel.devices.BusAddressOf(address);
  return inVideoMemory ? inVideoMemory : kernel.agp.BusAddressOf(address);
}

bool Probe(const Kernel& kernel, const MDL& mdl, KPROCESSOR_MODE mode) {
  for (ULONG page = 0; page < PageCount(mdl); ++page) {
    if (!MemoryManager::IsReadable(PageAt(mdl, page))) return false;
    if (mode == UserMode && kernel.memory.IsKernelBlock(PageAt(mdl, page))) return false;
  }
  return true;
}

}  // namespace

PVOID ExAllocatePoolWithTag(POOL_TYPE, SIZE_T size, ULONG tag) {
  return Kernel::Current().Allocate(kPoolBlock, size, ", tag " + TagText(tag));
}

void ExFreePoolWithTag(PVOID block, ULONG) { Kernel::Current().Free(kPoolBlock, block); }

PADAPTER_OBJECT HalGetAdapter(DEVICE_DESCRIPTION* description, PULONG mapRegisterCount) {
  static ADAPTER_OBJECT busMaster;
  if (Kernel::Current().ShouldFail(Service::kKernelAllocation)) return nullptr;
  // A length of 0x10000 gives 17 registers, since 16 pages of data that start in the middle of a
  // page touch 17.
  if (mapRegisterCount != nullptr) *mapRegisterCount = description->MaximumLength / PAGE_SIZE + 1;
  return &busMaster;
}

PVOID HalAllocateCommonBuffer(PADAPTER_OBJECT adapter, ULONG length, PPHYSICAL_ADDRESS busAddress, BOOLEAN) {
  Kernel& kernel = Kernel::Current();
  if (adapter == nullptr) kernel.Fault("a common buffer was asked of no adapter object");
  void* buffer = kernel.Allocate(kCommonBuffer, length);
  if (buffer != nullptr) *busAddress = MmGetPhysicalAddress(buffer);
  return buffer;
}

void HalFreeCommonBuffer(PADAPTER_OBJECT, ULONG, PHYSICAL_ADDRESS, PVOID address, BOOLEAN) {
  Kernel::Current().Free(kCommonBuffer, address);
}

PMDL IoAllocateMdl(PVOID address, ULONG length, BOOLEAN, BOOLEAN, PVOID) {
  if (length == 0 || length > kLongestMdl) return nullptr;
  // One frame number per page lies right behind the MDL. Address 0x5123 with length 0x2000 touches
  // three pages, and is kept as first page 0x5000 and offset 0x123.
  const size_t size = sizeof(MDL) + ADDRESS_AND_SIZE_TO_SPAN_PAGES(address, length) * sizeof(PFN_NUMBER);
  void* storage = Kernel::Current().Allocate(kMdl, size);
  if (storage == nullptr) return nullptr;
  const ULONG offset = BYTE_OFFSET(address);
  const auto firstPage = reinterpret_cast<PVOID>(reinterpret_cast<uintptr_t>(address) - offset);
  return new (storage) MDL{nullptr, static_cast<SHORT>(size), 0, nullptr, firstPage, length, offset};
}

void IoFreeMdl(PMDL mdl) { Kernel::Current().Free(kMdl, mdl); }

void MmProbeAndLockPages(PMDL mdl, KPROCESSOR_MODE mode, LOCK_OPERATION) {
  Kernel& kernel = Kernel::Current();
  // The whole range is probed before the first pin, so a refusal leaves nothing to undo. The
  // caller learns of it only from MDL_PAGES_LOCKED, which is not set.
  if (!Probe(kernel, *mdl, mode)) return;
  for (ULONG page = 0; page < PageCount(*mdl); ++page) {
    const std::optional<uint32_t> onDevice = DeviceAddressOf(kernel, PageAt(*mdl, page));
    MmGetMdlPfnArray(mdl)[page] = onDevice ? *onDevice / PAGE_SIZE : kernel.memory.Pin(PageAt(*mdl, page));
  }
  mdl->MdlFlags |= MDL_PAGES_LOCKED;
  kernel.ledger.Enter(kPageLock, mdl);
}

void MmUnlockPages(PMDL mdl) {
  Kernel& kernel = Kernel::Current();
  // The ledger entry goes first: a second unlock stops here and cannot take away pins that belong
  // to another lock. Unpin ignores pages that have no entry in pinned_, such as those of video
  // memory.
  if (!kernel.ledger.Remove(kPageLock, mdl)) return;
  for (ULONG page = 0; page < PageCount(*mdl); ++page) kernel.memory.Unpin(PageAt(*mdl, page));
  mdl->MdlFlags &= ~(MDL_PAGES_LOCKED | MDL_MAPPED_TO_SYSTEM_VA);
}

void MmBuildMdlForNonPagedPool(PMDL mdl) {
  for (ULONG page = 0; page < PageCount(*mdl); ++page) {
    // No lock is entered in the ledger, so such a list must not go to MmUnlockPages, which would
    // record a fault.
    MmGetMdlPfnArray(mdl)[page] = MmGetPhysicalAddress(PageAt(*mdl, page)).QuadPart / PAGE_SIZE;
  }
  mdl->MappedSystemVa = MmGetMdlVirtualAddress(mdl);
  mdl->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
}

// All processes share the host's address space, so a mapping is the memory's own address.
PVOID MmMapLockedPagesSpecifyCache(PMDL mdl, KPROCESSOR_MODE mode, MEMORY_CACHING_TYPE, PVOID, ULONG,
                                   MM_PAGE_PRIORITY) {
  Kernel& kernel = Kernel::Current();
  if ((mdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL)) == 0) {
    kernel.Fault("pages were mapped without being locked");
    return nullptr;
  }
  if (kernel.ShouldFail(Service::kKernelMapping)) return nullptr;
  void* address = MmGetMdlVirtualAddress(mdl);
  if (mode == KernelMode) {
    mdl->MappedSystemVa = address;
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    return address;
  }
  if (reinterpret_cast<uintptr_t>(address) > UINT32_MAX) return nullptr;
  kernel.ledger.Enter(kUserMapping, address);
  return address;
}

void MmUnmapLockedPages(PVOID address, PMDL mdl) {
  // A kernel mapping left only its flag, a user mapping a ledger entry under its address. The flag
  // tells which of them ends here.
  if ((mdl->MdlFlags & MDL_MAPPED_TO_SYSTEM_VA) != 0) {
    mdl->MdlFlags &= ~MDL_MAPPED_TO_SYSTEM_VA;
  } else {
    Kernel::Current().ledger.Remove(kUserMapping, address);
  }
}

PHYSICAL_ADDRESS MmGetPhysicalAddress(PVOID address) {
  Kernel& kernel = Kernel::Current();
  if (const std::optional<uint32_t> onDevice = DeviceAddressOf(kernel, address)) return {.QuadPart = *onDevice};
  // An unreadable address answers zero. The check must come before PhysicalAddress, which would
  // pin the page for good.
  if (!MemoryManager::IsReadable(address)) return {};
  return {.QuadPart = static_cast<LONGLONG>(kernel.memory.PhysicalAddress(address))};
}

BOOLEAN MmIsAddressValid(PVOID address) { return MemoryManager::IsReadable(address); }
