// The device extension: all that the miniport knows of one view of one adapter. The port driver allocates it, and the
// instances of the libraries lie behind it in the same block.
#pragma once

#include <ntddk.h>
#include <video.h>

#include <array>
#include <cstdint>

#include "common/chip_family.h"
#include "common/feature_switches.h"
#include "common/flags.h"
#include "common/miniport_memory.h"
#include "common/miniport_parameters.h"
#include "common/miniport_requests.h"
#include "common/vox_escape_records.h"
#include "kernel/miniport/core/message_ring.h"
#include "kernel/miniport/core/shared_state.h"
#include "kernel/miniport/mm/mm.h"
#include "kernel/miniport/support/bios_reader.h"
#include "kernel/miniport/support/library_services.h"
#include "kernel/miniport/support/register_aperture.h"

namespace zrv::mini {

struct BranInstance;
struct VoxInstance;

inline constexpr uint32_t kMaxChips = 2;
inline constexpr uint32_t kMegabyte = 1u << 20;

template <typename T>
using PerChip = std::array<T, kMaxChips>;

enum class ChipCap : uint32_t {
  kSmallAgpAperture = 0x40,
  kFamily42Or43 = 0x80,
  kNoBlockWrite = 0x100,
  kNoAgpWrites = 0x200,
  kEarlyMemoryType = 0x400,
  kLaterStepping = 0x2000,
  kNoDmaCopy = 0x4000,
  kFirstStepping = 0x200000,
  kFirstGeneration = 0x1000000,
};

// Clocks are in units of 10 kHz.
struct BiosChipValues {
  uint16_t referenceFrequency;
  uint16_t referenceDivider;
  uint16_t dacSpeed;
  uint16_t memoryClock;
  uint16_t engineClock;
  uint32_t dacType;  // 0 for the internal DAC.
};

// The page table through which the chip reaches system memory without AGP. The entries past `usableEntries` are kept
// for buffers that are locked for one transfer.
struct PciGartTable {
  uint32_t* entries;
  PHYSICAL_ADDRESS busAddress;
  uint32_t windowSize;
  uint32_t entryCount;
  uint32_t usableEntries;
  uint32_t entriesInUse;
  bool hasReservedRegion;
};

struct AgpReservationContexts {
  void* physical;
  void* kernelMapping;
};

struct InterruptEventEntry {
  uint32_t source;
  uint32_t registration;  // MM's handle; 0 for none.
  bool plugged;
  void* event;
};

struct InterruptEvents {
  InterruptEventEntry software;
  std::array<InterruptEventEntry, 7> entries;
  uint32_t count;
};

struct TimedUpdateState {
  TimedUpdateRequest parameters;
  uint32_t status;
  KTIMER timer;
  KDPC dpc;
};

struct MiniportDeviceExtension {
  // Identity
  Family ChipFamily;
  uint16_t DeviceId;
  uint8_t ChipStep;
  uint8_t PciRevision;
  uint32_t ChipRevision;
  uint16_t SubsystemVendorId;
  uint16_t SubsystemId;
  uint32_t PciSlot;
  bool VgaEnabled;  // The VGA adapter at boot, so its video BIOS can be called.
  Flags<AdapterFlag> AdapterFlags;
  Flags<ChipCap> ChipCaps;
  uint32_t PoolTag;
  std::array<char16_t, 256> RegistryPath;

  // Apertures
  PerChip<uint64_t> FrameBufferPhysical;
  PerChip<uint64_t> RegisterPhysical;
  uint64_t IoPortPhysical;
  uint32_t FrameBufferLength;
  uint32_t MappedFrameBufferLength;
  uint32_t RegisterLength;
  uint32_t IoPortLength;
  PerChip<uint8_t*> FrameBuffer;
  PerChip<RegisterAperture> Registers;
  RegisterAperture AuxRegisters;
  uint8_t* IoRange;
  uint8_t* VgaWindow;
  uint8_t* VgaMonoPorts;
  uint8_t* VgaPorts;

  // Video BIOS
  uint64_t BiosRomPhysical;  // 0 when BiosRom is the port driver's copy rather than a mapping.
  uint8_t* BiosRom;
  uint32_t BiosRomLength;
  uint32_t BiosHeaderOffset;
  uint32_t BiosHeaderWord;
  BiosChipValues BiosChipInfo;

  // Memory
  uint32_t MemorySize;
  uint32_t VisibleMemorySize;
  uint32_t MemoryTypeCode;
  uint32_t MemoryBusWidth;
  uint32_t PageSize;
  MemoryManagerRecord* MemoryManager;
  uint64_t GartWindowBase;
  PciGartTable GartTable;
  std::array<PVP_DMA_ADAPTER, 2> DmaAdapters;
  PADAPTER_OBJECT HalAdapter;

  // Bus
  PciIdentity HostBridge;
  PciIdentity AgpBridge;
  uint8_t AgpRate;
  uint8_t AgpGeneration;
  uint64_t AgpApertureBase;
  AgpReservationContexts AgpReservations;
  uint32_t AgpCalibrationStall;
  Flags<BusFeature> BusFeatures;
  Flags<BusCap> TestedBusCaps;
  Flags<BusCap> RequestedBusCaps;
  Flags<BusCap> DroppedBusCaps;  // Requested but not yet tested.
  Flags<BusCap> EffectiveBusCaps;
  bool BusCapsTested;  // An AGP slot is being used as plain PCI.
  BusWriteState BusState;

  // Libraries
  PerChip<LibraryServiceContext> ServiceContexts;
  PerChip<VoxInstance*> VoxInstances;
  mini::BranInstance* BranInstance;
  mini::MmInstance* MmInstance;
  std::array<void*, 2> MmBuffers;
  std::array<uint32_t, 2> MmBufferSizes;
  MmEntryPoints MmState;
  MultimediaPoolsRecord MultimediaPools;

  // Settings
  FeatureDisableWords FeatureDisable;
  ParameterSlot* ParameterValues;
  uint32_t AgpLevel;
  uint32_t DeviceBitmap;
  uint32_t CBBlockSize;
  uint32_t TestEnv;
  uint32_t MemChannels;
  uint32_t RotationAngle;
  uint32_t TrackRotation;
  SubmissionParameters Submission;
  uint32_t HwDebug;

  // Interrupts and events
  uint32_t InterruptLevel;
  uint32_t InterruptVector;
  uint32_t TimestampInterruptSource;
  uint32_t TimestampRegistration;
  void* const* InterruptEvent;
  uint32_t InterruptIncrement;
  InterruptEvents InterruptEventTable;
  void* DisplayEvent;  // This and the rotation event serve both views, and are kept in the primary's extension.
  void* RotationEvent;
  void* MessageEvent;
  UserMessageRing MessageRing;
  TimedUpdateState TimedUpdate;

  // Views
  uint32_t ViewIndex;
  uint32_t ViewCount;
  Flags<DualViewFlag> DualViewFlags;
  MiniportDeviceExtension* Peer;
  bool PeerActive;  // Switching this view on waits for its next mode set.
  mini::SharedState* SharedState;

  // Displays, as vectors with bit n for display n
  uint32_t DisplayCount;
  std::array<uint32_t, kDisplayClassCount> DisplaysByClass;
  uint32_t ViewDisplays;
  uint32_t SecondControllerDisplays;
  uint32_t BiosConnectedDisplays;
  bool ModeSetDone;
  uint32_t Rotation;
  uint32_t MarqueeControl;
  void* EscapeBuffer;

  // Power and child devices
  VIDEO_POWER_STATE AdapterPowerState;
  uint32_t DisplaysPoweredOn;
  uint32_t LastPoweredDisplay;
  uint32_t AcpiChildDisplays;
  uint32_t ChildDisplays;
  bool ChildOverride;  // ChildDisplays, which the system asked for, stands in for ViewDisplays.
  bool ChildCheckedWhileOff;
  bool OneChildReported;

  bool Has(AdapterFlag flag) const { return AdapterFlags.Has(flag); }
  bool Disabled(Feature feature) const { return FeatureDisable.Has(feature); }
  bool ViewEnabled() const { return DualViewFlags.Has(DualViewFlag::kEnabled); }
  bool UsesSecondChip() const { return !Disabled(feature::DisableSolstra); }
  bool UsesAgp() const { return Has(MP_FLAG_AGP) && !Disabled(feature::DisableAGP); }
  uint32_t DisplaysOf(DisplayClass displayClass) const { return DisplaysByClass[ToUnderlying(displayClass)]; }

  // The extension that owns what the two views of a pair have in common.
  MiniportDeviceExtension& Primary() { return ViewIndex != 0 && Peer ? *Peer : *this; }
  VoxInstance& Vox() const { return *VoxInstances[0]; }
  BiosReader Bios() const {
    return {BiosRom, BiosRomLength,
            BiosRomPhysical ? BiosReader::Storage::kMappedRom : BiosReader::Storage::kMemoryCopy};
  }
};

inline MiniportDeviceExtension& ExtensionOf(void* extension) {
  return *static_cast<MiniportDeviceExtension*>(extension);
}

inline PHYSICAL_ADDRESS ToPhysicalAddress(uint64_t address) { return {.QuadPart = static_cast<LONGLONG>(address)}; }

// The size of the whole block, with the library instances.
uint32_t MpGetExtensionSize();

// Gives the port driver's zeroed block its start values and divides its tail among the libraries.
void MpLayOutExtension(MiniportDeviceExtension& ext, const VIDEO_PORT_CONFIG_INFO& config);

}  // namespace zrv::mini
