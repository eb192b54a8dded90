#include "kernel/miniport/core/discovery.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/boards.h"
#include "kernel/miniport/core/agp.h"
#include "kernel/miniport/core/apertures.h"
#include "kernel/miniport/core/bran_services.h"
#include "kernel/miniport/core/callbacks.h"
#include "kernel/miniport/core/chip_pair.h"
#include "kernel/miniport/core/device_table.h"
#include "kernel/miniport/core/event_log.h"
#include "kernel/miniport/core/events.h"
#include "kernel/miniport/core/interrupts.h"
#include "kernel/miniport/core/memory_manager.h"
#include "kernel/miniport/core/multimedia.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/pci.h"
#include "kernel/miniport/core/pci_gart.h"
#include "kernel/miniport/core/pool.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/settings.h"
#include "kernel/miniport/core/timed_update.h"

namespace zrv::mini {
namespace {

// Discovery runs for one adapter at a time, so these need no lock.
std::array<MiniportDeviceExtension*, 12> MpExtensionTable;
bool MpSecondaryFunctionSeen;
bool MpPairLinked;

// The ranges that the bus driver has assigned, in the order of the base address registers.
enum PciRange { kFrameBufferRange, kIoRange, kRegisterRange, kAuxRange, kMostRanges = 5 };
using PciRanges = std::array<VIDEO_ACCESS_RANGE, kMostRanges>;

constexpr uint32_t kAuxRegistersLength = 1024;
constexpr uint32_t kBiosHeaderPointer = 0x48;
constexpr uint32_t kBiosHeaderWordOffset = 6;

// The header and the capabilities that we use.
struct ConfigSpace {
  PCI_COMMON_HEADER header;
  std::array<uint8_t, 40> capabilities;
};

VP_STATUS GetAccessRanges(MiniportDeviceExtension& ext, PciRanges& ranges) {
  ranges.fill(MpDescribeRange(0, 0, RangeUse::kShared));
  ranges[kIoRange].RangeInIoSpace = TRUE;
  USHORT vendor = kPciVendorId;
  VP_STATUS status = ERROR_MORE_DATA;
  for (ULONG count = kAuxRange + 1; status == ERROR_MORE_DATA && count <= ranges.size(); ++count) {
    status = VideoPortGetAccessRanges(&ext, 0, nullptr, count, ranges.data(), &vendor, nullptr, &ext.PciSlot);
  }
  return status;
}

bool MpIdentifyDevice(MiniportDeviceExtension& ext) {
  const std::optional<PCI_COMMON_HEADER> header = PciFunction(ext).Header();
  if (!header || header->VendorID != kPciVendorId) return false;
  const DeviceRow* device = MpFindDevice(header->DeviceID, header->RevisionID);
  if (!device) return false;
  ext.ChipFamily = device->family;
  ext.DeviceId = header->DeviceID;
  ext.PciRevision = header->RevisionID;
  ext.SubsystemVendorId = header->SubVendorID;
  ext.SubsystemId = header->SubSystemID;
  ext.PoolTag = MpPoolTagOf(ext.ChipFamily);
  return true;
}

void ClassifyFunction(MiniportDeviceExtension& ext, const PCI_COMMON_HEADER& header) {
  ext.AdapterFlags.Set(MP_FLAG_AGP, MpIsAgpEnabled(ext));
  if ((header.HeaderType & PCI_MULTIFUNCTION) && BoardHas(ext.DeviceId, kBoardDualFunction)) {
    ext.AdapterFlags.Set(MP_FLAG_MULTIFUNCTION);
  } else if (pci::SlotFunction::Get(ext.PciSlot) != 0 && header.SubClass == pci::kSubClassOtherDisplay) {
    ext.AdapterFlags.Set({MP_FLAG_TWO_VIEWS, MP_FLAG_MULTIFUNCTION, MP_FLAG_SECONDARY_FUNCTION});
    MpSecondaryFunctionSeen = true;
  }
}

void KeepRanges(MiniportDeviceExtension& ext, const PCI_COMMON_HEADER& header, const PciRanges& ranges) {
  ext.FrameBufferPhysical[0] = ranges[kFrameBufferRange].RangeStart.QuadPart;
  ext.FrameBufferLength = ranges[kFrameBufferRange].RangeLength;
  // The older chips always show their memory twice in the range.
  if (!ext.Has(MP_FLAG_MULTIFUNCTION) && ext.ChipFamily != Family::k44) ext.FrameBufferLength /= 2;
  ext.IoPortPhysical = ranges[kIoRange].RangeStart.QuadPart;
  ext.IoPortLength = ranges[kIoRange].RangeLength;
  ext.RegisterPhysical[0] = ranges[kRegisterRange].RangeStart.QuadPart;
  ext.RegisterLength = ranges[kRegisterRange].RangeLength;
  if (BoardHas(ext.DeviceId, kBoardAuxRegisters) && header.BaseClass == PCI_CLASS_DISPLAY_CTLR) {
    ext.AuxRegisters = RegisterAperture(MpMapRange(ext, ranges[kAuxRange].RangeStart.QuadPart, kAuxRegistersLength));
  }
}

VP_STATUS MapAdapter(MiniportDeviceExtension& ext, const PCI_COMMON_HEADER& header) {
  ext.VgaEnabled = HasAllBits<USHORT>(header.Command, PCI_ENABLE_IO_SPACE | PCI_ENABLE_MEMORY_SPACE);
  if (ext.VgaEnabled) {
    MpFindLegacyBiosRom(ext);
    return MpMapVgaAdapterRanges(ext);
  }
  if (!MpFindBiosRomImage(ext)) return ERROR_DEV_NOT_EXIST;
  if (!PciFunction(ext).Write<USHORT>(pci::kCommand, header.Command | PCI_ENABLE_MEMORY_SPACE))
    return ERROR_DEV_NOT_EXIST;
  return MpMapAdapterRanges(ext);
}

bool DescribeChip(MiniportDeviceExtension& ext) {
  ext.ChipRevision = chip_config::Revision::Get(ext.Registers[0].Read(chip_config::kRegister));
  ext.ChipStep = MpChipStepOf(ext.ChipFamily, ext.ChipRevision, ext.PciRevision);
  ext.BiosHeaderOffset = ext.Bios().Word(kBiosHeaderPointer).value_or(0);
  ext.BiosHeaderWord = ext.Bios().Table(ext.BiosHeaderOffset).Word(kBiosHeaderWordOffset).value_or(0);
  if (MpBuildBranParameters(ext) != BranStatus::kSuccess || !MpQueryBiosChipInfo(ext)) return false;

  MpSetChipCaps(ext);
  MpReadBoardMarkers(ext);
  ext.ViewCount = ext.Has(MP_FLAG_TWO_VIEWS) ? 2 : 1;
  if (!MpQueryChipsetInfo(ext)) return false;
  MpQueryBranBusInfo(ext);
  return true;
}

void GetDmaAdapters(MiniportDeviceExtension& ext) {
  if (!MpPortServices.getDmaAdapter) return;
  VP_DEVICE_DESCRIPTION description{.ScatterGather = TRUE, .Dma32BitAddresses = TRUE, .MaximumLength = 4 * kMegabyte};
  for (PVP_DMA_ADAPTER& adapter : ext.DmaAdapters) adapter = MpPortServices.getDmaAdapter(&ext, &description);
}

void SetUpBusAndMemory(MiniportDeviceExtension& ext) {
  GetDmaAdapters(ext);
  MpSetUpAgp(ext);
  MpSetUpPciGart(ext);
  MpSetUpMemoryManager(ext);
  MpReserveMultimediaBuffers(ext);
}

VP_STATUS CreateSharedState(MiniportDeviceExtension& ext) {
  void* memory = MpAllocatePool(ext, sizeof(SharedState));
  if (!memory) return ERROR_NOT_ENOUGH_MEMORY;
  ext.SharedState = std::construct_at(static_cast<SharedState*>(memory));
  return NO_ERROR;
}

VP_STATUS MpProbeAdapter(MiniportDeviceExtension& ext) {
  PciRanges ranges;
  if (const VP_STATUS status = GetAccessRanges(ext, ranges)) return status;
  if (!MpIdentifyDevice(ext)) return ERROR_DEV_NOT_EXIST;
  const std::optional<ConfigSpace> config = PciFunction(ext).Read<ConfigSpace>(0);
  if (!config) {
    MpLogError(ext, log_entry::kShortConfigSpace);
    return ERROR_DEV_NOT_EXIST;
  }

  ClassifyFunction(ext, config->header);
  // The second function gets all the rest from the first, when that is initialised.
  if (ext.Has(MP_FLAG_SECONDARY_FUNCTION)) return NO_ERROR;

  KeepRanges(ext, config->header, ranges);
  MpReadStartupValues(ext);
  if (const VP_STATUS status = MapAdapter(ext, config->header)) return status;
  if (!DescribeChip(ext)) return ERROR_DEV_NOT_EXIST;
  MpSetUpSecondChip(ext);
  SetUpBusAndMemory(ext);
  ext.InterruptIncrement = 1;
  ext.TimestampInterruptSource = MpReadDeviceDword(ext, u"CPXTSInterruptSource").value_or(interrupt_source::kTimestamp);
  return CreateSharedState(ext);
}

// Programs in a full-screen DOS box may use the adapter's ports and PCI configuration directly.
VP_STATUS DescribeToEmulator(MiniportDeviceExtension& ext, VIDEO_PORT_CONFIG_INFO& config) {
  constexpr uint64_t kPciConfigPorts = 0xCF8;
  constexpr uint32_t kPciConfigPortCount = 8;
  constexpr Flags kSharedPorts{RangeUse::kIoSpace, RangeUse::kShared};

  config.VdmPhysicalVideoMemoryAddress = ToPhysicalAddress(vga::kWindowAddress);
  config.VdmPhysicalVideoMemoryLength = vga::kWindowLength;
  config.NumEmulatorAccessEntries = 0;
  config.EmulatorAccessEntries = nullptr;
  config.EmulatorAccessEntriesContext = 0;
  config.HardwareStateSize = 0;
  if (ext.IoPortLength == 0) return NO_ERROR;

  VIDEO_ACCESS_RANGE ports = MpDescribeRange(ext.IoPortPhysical, ext.IoPortLength, kSharedPorts);
  VideoPortSetTrappedEmulatorPorts(&ext, 1, &ports);
  ports = MpDescribeRange(kPciConfigPorts, kPciConfigPortCount, kSharedPorts);
  return VideoPortSetTrappedEmulatorPorts(&ext, 1, &ports);
}

VP_STATUS MpDetectAdapter(MiniportDeviceExtension& ext, VIDEO_PORT_CONFIG_INFO& config) {
  if (const VP_STATUS status = MpProbeAdapter(ext)) return status;
  ext.InterruptLevel = config.BusInterruptLevel;
  ext.InterruptVector = config.BusInterruptVector;
  if (const VP_STATUS status = DescribeToEmulator(ext, config)) return status;
  if (MpPortServices.registerBugcheckCallback) {
    MpPortServices.registerBugcheckCallback(&ext, kBugcheckThreadStuckInDriver, MpBugcheckCallback, kBugcheckDumpSize);
  }
  return NO_ERROR;
}

// The two functions are found in either order, and the later one makes the link.
void LinkFunctions(MiniportDeviceExtension& ext) {
  const uint32_t otherSlot = pci::SlotFunction::With(ext.PciSlot, ext.Has(MP_FLAG_SECONDARY_FUNCTION) ? 0 : 1);
  for (MiniportDeviceExtension* other : MpExtensionTable) {
    if (!other || other->PciSlot != otherSlot || !other->Has(MP_FLAG_MULTIFUNCTION) || other->Peer) continue;
    ext.Peer = other;
    other->Peer = &ext;
    MpPairLinked = true;
    return;
  }
}

bool CreateSecondaryDisplay(MiniportDeviceExtension& ext) {
  void* secondary = nullptr;
  if (!MpPortServices.createSecondaryDisplay || ext.Disabled(feature::DisableDualView) ||
      MpPortServices.createSecondaryDisplay(&ext, &secondary, VIDEO_DUALVIEW_REMOVABLE) != NO_ERROR) {
    return false;
  }
  ext.Peer = &ExtensionOf(secondary);
  return true;
}

void PairViews(MiniportDeviceExtension& ext) {
  if (!ext.Has(MP_FLAG_TWO_VIEWS)) return;
  if (ext.Has(MP_FLAG_MULTIFUNCTION)) {
    LinkFunctions(ext);
  } else if (!CreateSecondaryDisplay(ext)) {
    return;
  }
  ext.AdapterFlags.Set(MP_FLAG_PAIRED);
  if (!ext.Has(MP_FLAG_SECONDARY_FUNCTION)) ext.DualViewFlags = {DualViewFlag::kPaired, DualViewFlag::kPrimary};
}

void ReplaceInExtensionTable(MiniportDeviceExtension* old, MiniportDeviceExtension* replacement) {
  const auto slot = std::ranges::find(MpExtensionTable, old);
  if (slot != MpExtensionTable.end()) *slot = replacement;
}

}  // namespace

VP_STATUS HwFindAdapter(void* extension, void*, PWSTR, VIDEO_PORT_CONFIG_INFO* config, UCHAR* again) {
  MiniportDeviceExtension& ext = ExtensionOf(extension);
  *again = FALSE;
  if (config->Length < sizeof *config) {
    MpLogError(ext, log_entry::kShortConfigInfo);
    return ERROR_INVALID_PARAMETER;
  }
  if (config->AdapterInterfaceType != PCIBus) return ERROR_DEV_NOT_EXIST;

  MpSettleOsLevel(extension, *config);
  MpLayOutExtension(ext, *config);
  if (const VP_STATUS status = MpDetectAdapter(ext, *config)) {
    MpReleaseAdapterResources(ext);
    return status;
  }
  PairViews(ext);
  ReplaceInExtensionTable(nullptr, &ext);
  return NO_ERROR;
}

bool MpAwaitsFirstFunction() { return MpSecondaryFunctionSeen && !MpPairLinked; }

void MpReleaseAdapterResources(MiniportDeviceExtension& ext) {
  MpCancelTimedUpdate(ext);
  MpReleaseInterrupts(ext);
  MpReleaseEvents(ext);
  MpStopMultimedia(ext);
  ext.FeatureDisable.Set(feature::DisableVPE);
  MpFreePoolBlocks(ext);
  MpFreeAdapterPool(ext, std::exchange(ext.ParameterValues, nullptr));
  MpFreePool(ext, std::exchange(ext.SharedState, nullptr));
  MpReleaseApertures(ext);
  ReplaceInExtensionTable(&ext, nullptr);
}

}  // namespace zrv::mini
