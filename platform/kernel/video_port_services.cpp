// The VideoPort* services, apart from register access and AGP.

#include <ntddk.h>
#include <video.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/kernel/kernel.h"

using namespace sim;

namespace {

// Each mapping is entered in the ledger under one of these two kinds and has to be given back
// under the same one: VideoPortFreeDeviceBase removes the first kind, VideoPortUnmapMemory the
// second.
constexpr std::string_view kDeviceBase = "device base";
constexpr std::string_view kMemoryMapping = "mapping of adapter memory";

View& ViewOf(PVOID extension) { return Kernel::Current().videoPort.ViewOf(extension); }

// The view's function must be present on the current adapter's PCI bus, because the result of Find
// is dereferenced directly.
const PciFunction& FunctionOf(PVOID extension) {
  return *Machine::Current().adapter().pci().Find(ViewOf(extension).Function());
}

// A base of 0 gives a range of length 0, so a caller can tell an unassigned base from a real
// range: base 0xE000 with length 0x100 keeps its length, while base 0 with length 0x100 reports 0.
VIDEO_ACCESS_RANGE RangeAt(uint32_t base, uint32_t length, bool inIoSpace) {
  VIDEO_ACCESS_RANGE range{};
  range.RangeStart.QuadPart = base;
  range.RangeLength = base != 0 ? length : 0;
  range.RangeInIoSpace = inIoSpace;
  return range;
}

// Does the work for both mapping services. The requested failure is checked before the lookup, and
// only an address that was found is entered in the ledger, so a null result leaves nothing for the
// caller to release.
void* Map(std::string_view kind, PHYSICAL_ADDRESS address, ULONG length, ULONG space) {
  Kernel& kernel = Kernel::Current();
  if (kernel.ShouldFail(Service::kKernelMapping)) return nullptr;
  void* mapping = (space & VIDEO_MEMORY_SPACE_IO) != 0 ? kernel.devices.LocatePorts(address.QuadPart, length)
                                                       : kernel.devices.LocateMemory(address.QuadPart, length);
  if (mapping != nullptr) kernel.ledger.Enter(kind, mapping, "bus address " + Hex(address.QuadPart));
  return mapping;
}

struct ValuePath {
  std::string key;
  std::string name;
};

// The name may itself hold subkeys, so the split is made on the joined path: key path "K" and name
// "Sub\Value" give key "K\Sub" and name "Value". The join puts in a backslash, so rfind cannot
// come back empty.
ValuePath PathOf(PVOID extension, PCWSTR wideName) {
  const std::string path = ViewOf(extension).KeyPath() + "\\" + Narrow(wideName);
  const size_t split = path.rfind('\\');
  return {path.substr(0, split), path.substr(split + 1)};
}

// Adapts a miniport's two-argument routine to the four-argument form of a kernel DPC. The
// extension arrives as the DPC's context, and the routine and its own context as the two system
// arguments that VideoPortQueueDpc passed.
void RunQueuedRoutine(PKDPC, PVOID extension, PVOID routine, PVOID context) {
  reinterpret_cast<PMINIPORT_DPC_ROUTINE>(routine)(extension, context);
}

// Erases the signature of the function, so that services of different types fit in one table. The
// caller must cast the pointer back to the right type before calling it.
template <typename Function>
std::pair<std::string_view, PVOID> Named(std::string_view name, Function* function) {
  return {name, reinterpret_cast<PVOID>(function)};
}

}  // namespace

PVOID sim::FindPortService(PVOID, PCSTR name) {
  static const std::map<std::string_view, PVOID> kNewerServices = {
      Named("VideoPortAllocatePool", VideoPortAllocatePool),
      Named("VideoPortFreePool", VideoPortFreePool),
      Named("VideoPortAllocateCommonBuffer", VideoPortAllocateCommonBuffer),
      Named("VideoPortReleaseCommonBuffer", VideoPortReleaseCommonBuffer),
      Named("VideoPortCreateSecondaryDisplay", VideoPortCreateSecondaryDisplay),
      Named("VideoPortGetDmaAdapter", VideoPortGetDmaAdapter),
      Named("VideoPortGetVersion", VideoPortGetVersion),
      Named("VideoPortLockBuffer", VideoPortLockBuffer),
      Named("VideoPortUnlockBuffer", VideoPortUnlockBuffer),
      Named("VideoPortSetEvent", VideoPortSetEvent),
      Named("VideoPortRegisterBugcheckCallback", VideoPortRegisterBugcheckCallback),
  };
  // On this system every lookup gives null, even for names in the table, so a driver has to manage
  // without the newer services. Elsewhere only a name that is not in the table gives null.
  if (Machine::Current().config().system == SystemVersion::kWindows2000) return nullptr;
  const auto found = kNewerServices.find(name);
  return found != kNewerServices.end() ? found->second : nullptr;
}

ULONG VideoPortInitialize(PVOID, PVOID, VIDEO_HW_INITIALIZATION_DATA* data, PVOID) {
  return Kernel::Current().videoPort.Register(*data);
}

// Resources and mappings.

VP_STATUS VideoPortGetAccessRanges(PVOID extension, ULONG, PVOID, ULONG rangeCount, PVIDEO_ACCESS_RANGE ranges, PVOID,
                                   PVOID, PULONG slot) {
  const PciFunction& function = FunctionOf(extension);
  const VIDEO_ACCESS_RANGE decoded[] = {
      RangeAt(function.Base(pci::kFrameBufferBase), Machine::Current().adapter().board().ApertureSize(), false),
      RangeAt(function.Base(pci::kIoBase), Adapter::kIoRangeSize, true),
      RangeAt(function.Base(pci::kRegisterBase), Chip::kApertureSize, false),
  };
  // The check comes before any output is written: with room for two ranges the caller gets
  // ERROR_MORE_DATA and both its array and its slot stay untouched. With room for more than three,
  // the entries after the third are left as they were.
  if (rangeCount < std::size(decoded)) return ERROR_MORE_DATA;
  std::ranges::copy(decoded, ranges);
  if (slot != nullptr) *slot = ViewOf(extension).Function().slot;
  return NO_ERROR;
}

VP_STATUS VideoPortVerifyAccessRanges(PVOID, ULONG rangeCount, PVIDEO_ACCESS_RANGE ranges) {
  const DeviceSpace& devices = Kernel::Current().devices;
  // A range is accepted when its first address is found among the ports or in memory, whichever
  // the range names. One unknown range refuses the whole list, and an empty list is accepted.
  const bool allOurs = std::all_of(ranges, ranges + rangeCount, [&](const VIDEO_ACCESS_RANGE& range) {
    const uint64_t start = range.RangeStart.QuadPart;
    return (range.RangeInIoSpace ? devices.LocatePorts(start, 1) : devices.LocateMemory(start, 1)) != nullptr;
  });
  return allOurs ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

// No emulator runs on this machine, so there is nothing to trap.
VP_STATUS VideoPortSetTrappedEmulatorPorts(PVOID, ULONG rangeCount, PVIDEO_ACCESS_RANGE ranges) {
  // The ranges are only checked for being in I/O space, and one memory range refuses the list.
  return std::all_of(ranges, ranges + rangeCount, std::mem_fn(&VIDEO_ACCESS_RANGE::RangeInIoSpace))
             ? NO_ERROR
             : ERROR_INVALID_PARAMETER;
}

PVOID VideoPortGetDeviceBase(PVOID, PHYSICAL_ADDRESS address, ULONG length, UCHAR space) {
  return Map(kDeviceBase, address, length, space);
}

void VideoPortFreeDeviceBase(PVOID, PVOID mapping) { Kernel::Current().ledger.Remove(kDeviceBase, mapping); }

// The mapping is written on failure too, as null. The length and the space are read but not
// changed.
VP_STATUS VideoPortMapMemory(PVOID, PHYSICAL_ADDRESS address, PULONG length, PULONG space, PVOID* mapping) {
  *mapping = Map(kMemoryMapping, address, *length, *space);
  return *mapping != nullptr ? NO_ERROR : ERROR_INVALID_PARAMETER;
}

VP_STATUS VideoPortUnmapMemory(PVOID, PVOID mapping, HANDLE) {
  Ledger& ledger = Kernel::Current().ledger;
  // Holds is asked first, so a pointer that is not in the ledger under this kind gets an error
  // status and never reaches Remove.
  return ledger.Holds(kMemoryMapping, mapping) && ledger.Remove(kMemoryMapping, mapping) ? NO_ERROR
                                                                                         : ERROR_INVALID_PARAMETER;
}

// Returns a copy of the BIOS that belongs to the view, not to the caller. Each call empties the
// previous image first, even when it then returns null, so a pointer from an earlier call must no
// longer be used.
PVOID VideoPortGetRomImage(PVOID extension, PVOID, ULONG, ULONG length) {
  constexpr uint8_t kErased = 0xFF;
  const std::span<const uint8_t> bios = Machine::Current().adapter().BiosImage();
  std::vector<uint8_t>& image = ViewOf(extension).services.romImage;
  image = {};
  if (length == 0 || bios.empty()) return nullptr;
  // The whole length is filled before the copy, so that bytes past the end of the BIOS read as
  // 0xFF: a 3-byte BIOS asked for with length 5 gives its 3 bytes and then two of 0xFF.
  image.assign(length, kErased);
  std::copy_n(bios.begin(), std::min<size_t>(length, bios.size()), image.begin());
  return image.data();
}

BOOLEAN VideoPortScanRom(PVOID, const UCHAR* rom, ULONG length, const UCHAR* text) {
  // The explicit length lets the search run past zero bytes in the ROM, while the text sought ends
  // at its first zero byte.
  const std::string_view searched(reinterpret_cast<const char*>(rom), length);
  return searched.find(reinterpret_cast<const char*>(text)) != std::string_view::npos;
}

// The port knows which slot the device is in, and ignores the one that it is told.
ULONG VideoPortGetBusData(PVOID extension, BUS_DATA_TYPE type, ULONG, PVOID buffer, ULONG offset, ULONG length) {
  const PciAddress function = ViewOf(extension).Function();
  return HalGetBusDataByOffset(type, function.bus, function.slot, buffer, offset, length);
}

ULONG VideoPortSetBusData(PVOID extension, BUS_DATA_TYPE type, ULONG, PVOID buffer, ULONG offset, ULONG length) {
  const PciAddress function = ViewOf(extension).Function();
  return HalSetBusDataByOffset(type, function.bus, function.slot, buffer, offset, length);
}

PVOID VideoPortGetAssociatedDeviceExtension(PVOID deviceObject) {
  // A device object here is the address of a View. The pointer is only compared with the known
  // views and not dereferenced, so an unknown one simply gives null.
  for (View& view : Kernel::Current().videoPort.Views()) {
    if (&view == deviceObject) return view.Extension();
  }
  return nullptr;
}

void VideoPortStallExecution(ULONG microseconds) {
  // No real time is spent. PassTime moves the virtual clock, runs the adapter and delivers what is
  // pending, so other driver code may run before the stall returns.
  Machine::Current().PassTime(std::chrono::microseconds(microseconds));
}

VP_STATUS VideoPortInt10(PVOID, VIDEO_X86_BIOS_ARGUMENTS* arguments) {
  return Kernel::Current().videoPort.CallVideoBios(*arguments);
}

// The registry.

VP_STATUS VideoPortGetRegistryParameters(PVOID extension, PCWSTR name, UCHAR, PMINIPORT_GET_REGISTRY_ROUTINE routine,
                                         PVOID context) {
  const ValuePath path = PathOf(extension, name);
  std::optional<RegistryValue> value = Machine::Current().registry().Get(path.key, path.name);
  if (!value) return ERROR_INVALID_PARAMETER;
  // The routine gets the last part of the name, not the path that was asked for, and its status
  // becomes the result. The name and data buffers live only until this call ends, so the routine
  // must copy whatever it wants to keep.
  return routine(extension, context, Widen(path.name).data(), value->data.data(),
                 static_cast<ULONG>(value->data.size()));
}

VP_STATUS VideoPortSetRegistryParameters(PVOID extension, PCWSTR name, const void* data, ULONG length) {
  // This comes before the write, so a failed call leaves the registry as it was.
  if (Kernel::Current().ShouldFail(Service::kRegistryWrite)) return ERROR_INVALID_PARAMETER;
  const ValuePath path = PathOf(extension, name);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The service is given no type, so each value is stored as REG_BINARY, even if its bytes are a
  // number or text.
  Machine::Current().registry().Set(path.key, path.name, {REG_BINARY, {bytes, bytes + length}});
  return NO_ERROR;
}

// Interrupts, deferred calls and notices.

VP_STATUS VideoPortEnableInterrupt(PVOID) {
  Kernel::Current().processor.EnableInterrupt(true);
  return NO_ERROR;
}

VP_STATUS VideoPortDisableInterrupt(PVOID) {
  Kernel::Current().processor.EnableInterrupt(false);
  return NO_ERROR;
}

BOOLEAN VideoPortQueueDpc(PVOID extension, PMINIPORT_DPC_ROUTINE routine, PVOID context) {
  // The DPC object is kept in the view's services because it has to outlive this call: the queue
  // refers to it until the routine runs.
  KDPC& dpc = ViewOf(extension).services.dpc;
  KeInitializeDpc(&dpc, RunQueuedRoutine, extension);
  return KeInsertQueueDpc(&dpc, reinterpret_cast<PVOID>(routine), context);
}

BOOLEAN VideoPortSynchronizeExecution(PVOID, VIDEO_SYNCHRONIZE_PRIORITY priority, PMINIPORT_SYNCHRONIZE_ROUTINE routine,
                                      PVOID context) {
  // Low priority runs the routine at the caller's level. The other priorities raise the processor
  // to device level first, and the routine's result is computed before the RaisedLevel object is
  // destroyed.
  if (priority == VpLowPriority) return routine(context);
  const RaisedLevel raised(Kernel::Current().processor, kDeviceLevel);
  return routine(context);
}

UCHAR VideoPortGetCurrentIrql() { return Processor::CurrentLevel(); }

// This port offers no way to start its timer.
void VideoPortStopTimer(PVOID) {}

VP_STATUS VideoPortEnumerateChildren(PVOID extension, PVOID) {
  // The request is only counted here, and no child is enumerated during the call.
  ++ViewOf(extension).services.enumerationsRequested;
  return NO_ERROR;
}

void VideoPortLogError(PVOID, PVIDEO_REQUEST_PACKET, VP_STATUS code, ULONG uniqueValue) {
  Kernel::Current().videoPort.Log({static_cast<uint32_t>(code), uniqueValue});
}

// The newer services.

PVOID VideoPortAllocatePool(PVOID, VP_POOL_TYPE type, SIZE_T size, ULONG tag) {
  return ExAllocatePoolWithTag(static_cast<POOL_TYPE>(type), size, tag);
}

// The caller does not say which tag it allocated with, so 0 is passed in its place.
void VideoPortFreePool(PVOID, PVOID block) { ExFreePoolWithTag(block, 0); }

PVP_DMA_ADAPTER VideoPortGetDmaAdapter(PVOID, VP_DEVICE_DESCRIPTION* description) {
  DEVICE_DESCRIPTION device{};
  // Only the maximum length is carried over from the miniport's description; the other fields stay
  // zero. The result is the HAL's own adapter object under another type, which the common buffer
  // services cast back.
  device.MaximumLength = description->MaximumLength;
  return reinterpret_cast<PVP_DMA_ADAPTER>(HalGetAdapter(&device, nullptr));
}

PVOID VideoPortAllocateCommonBuffer(PVOID, PVP_DMA_ADAPTER adapter, ULONG length, PPHYSICAL_ADDRESS busAddress,
                                    BOOLEAN cached, PVOID) {
  return HalAllocateCommonBuffer(reinterpret_cast<PADAPTER_OBJECT>(adapter), length, busAddress, cached);
}

void VideoPortReleaseCommonBuffer(PVOID, PVP_DMA_ADAPTER adapter, ULONG length, PHYSICAL_ADDRESS busAddress,
                                  PVOID address, BOOLEAN cached) {
  HalFreeCommonBuffer(reinterpret_cast<PADAPTER_OBJECT>(adapter), length, busAddress, address, cached);
}

VP_STATUS VideoPortCreateSecondaryDisplay(PVOID extension, PVOID* secondaryExtension, ULONG) {
  Kernel& kernel = Kernel::Current();
  // A requested failure returns before AddView, so no view is added and the caller's pointer is
  // not written. Otherwise the new view shares the PCI function of the view that asked for it.
  if (kernel.ShouldFail(Service::kKernelAllocation)) return ERROR_NOT_ENOUGH_MEMORY;
  *secondaryExtension = kernel.videoPort.AddView(ViewOf(extension).Function(), true).Extension();
  return NO_ERROR;
}

VP_STATUS VideoPortGetVersion(PVOID, VPOSVERSIONINFO* version) {
  constexpr ULONG kMajor = 5, kMinor = 1, kBuild = 2600;
  // The caller must fill in Size before the call. A larger structure is accepted, and its Size is
  // kept when the fields are written.
  if (version->Size < sizeof *version) return ERROR_INVALID_PARAMETER;
  *version = {version->Size, kMajor, kMinor, kBuild, Machine::Current().config().servicePack, 0};
  return NO_ERROR;
}

PVOID VideoPortLockBuffer(PVOID, PVOID address, ULONG length, VP_LOCK_OPERATION operation) {
  PMDL mdl = IoAllocateMdl(address, length, FALSE, FALSE, nullptr);
  if (mdl == nullptr) return nullptr;
  MmProbeAndLockPages(mdl, UserMode, static_cast<LOCK_OPERATION>(operation));
  // The lock reports success through this flag. Without it the MDL is freed here, so a null result
  // leaves the caller nothing to unlock, while a non-null one is the MDL that
  // VideoPortUnlockBuffer expects.
  if ((mdl->MdlFlags & MDL_PAGES_LOCKED) != 0) return mdl;
  IoFreeMdl(mdl);
  return nullptr;
}

void VideoPortUnlockBuffer(PVOID, PVOID mdl) {
  // The pages are unlocked first, because the MDL that describes them is gone after IoFreeMdl.
  MmUnlockPages(static_cast<PMDL>(mdl));
  IoFreeMdl(static_cast<PMDL>(mdl));
}

VP_STATUS VideoPortRegisterBugcheckCallback(PVOID extension, ULONG bugcheckCode, PVIDEO_BUGCHECK_CALLBACK callback,
                                            ULONG dataSize) {
  // The view holds one registration, so a later call replaces the code, callback and size of an
  // earlier one.
  View::Services& services = ViewOf(extension).services;
  services.bugcheckCode = bugcheckCode;
  services.bugcheckCallback = callback;
  services.bugcheckDataSize = dataSize;
  return NO_ERROR;
}
