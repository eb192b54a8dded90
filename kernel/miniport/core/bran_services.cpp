#include "kernel/miniport/core/bran_services.h"

#include <algorithm>
#include <bit>

#include "kernel/miniport/core/memory_manager.h"
#include "kernel/miniport/core/pci.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {
namespace {

BranStatus StatusOf(bool succeeded) { return succeeded ? BranStatus::kSuccess : BranStatus::kFailed; }

bool IsConfigLength(uint32_t length) { return length != 0 && length <= pci::kConfigSpaceSize; }

BranStatus MpBranReadPciConfig(uint32_t bus, uint32_t slot, uint32_t offset, void* buffer, uint32_t length,
                               uint32_t& moved) {
  moved = MpReadPciConfig(bus, slot, offset, buffer, length);
  return StatusOf(IsConfigLength(length));
}

BranStatus MpBranWritePciConfig(uint32_t bus, uint32_t slot, uint32_t offset, const void* buffer, uint32_t length,
                                uint32_t& moved) {
  moved = MpWritePciConfig(bus, slot, offset, buffer, length);
  return StatusOf(IsConfigLength(length));
}

BranStatus MpBranReadOwnConfig(void* owner, void* buffer, uint32_t offset, uint32_t length, uint32_t& moved) {
  moved = PciFunction(ExtensionOf(owner)).ReadBytes(offset, buffer, length);
  return StatusOf(moved == length);
}

BranStatus MpBranWriteOwnConfig(void* owner, const void* buffer, uint32_t offset, uint32_t length, uint32_t& moved) {
  moved = PciFunction(ExtensionOf(owner)).WriteBytes(offset, buffer, length);
  return StatusOf(moved == length);
}

BranStatus MpBranReadBios(void* owner, void* destination, uint32_t offset, uint32_t length) {
  return StatusOf(ExtensionOf(owner).Bios().Read(offset, {static_cast<uint8_t*>(destination), length}));
}

BranStatus MpBranStall(uint32_t microseconds) {
  Stall(microseconds);
  return BranStatus::kSuccess;
}

BranStatus MpBranReadRegistry(void* owner, const char16_t* name, uint32_t fallback, uint32_t& value) {
  value = MpReadDeviceDword(ExtensionOf(owner), name).value_or(fallback);
  return BranStatus::kSuccess;
}

BranStatus MpBranWriteRegistry(void* owner, const char16_t* name, uint32_t value) {
  return StatusOf(MpWriteDeviceDword(ExtensionOf(owner), name, value));
}

constexpr BranCallbacks kCallbacks{
    .readPciConfig = MpBranReadPciConfig,
    .writePciConfig = MpBranWritePciConfig,
    .readOwnConfig = MpBranReadOwnConfig,
    .writeOwnConfig = MpBranWriteOwnConfig,
    .readBios = MpBranReadBios,
    .stall = MpBranStall,
    .readRegistry = MpBranReadRegistry,
    .writeRegistry = MpBranWriteRegistry,
};

constexpr std::pair<BranChipsetFlag, Feature> kFeatureOfChipsetFlag[] = {
    {BranChipsetFlag::kNoFastWrite, feature::kNoFastWrite},
    {BranChipsetFlag::kNoAgpWrites, feature::DisableAGPWrite},
    {BranChipsetFlag::kNoDualView, feature::DisableDualView},
    {BranChipsetFlag::kNoBusMaster, feature::DisableDMA},
};

// 0 for no limit.
uint32_t MemorySizeLimit(const MiniportDeviceExtension& ext) {
  const uint32_t configured = ext.Submission.WmVidMemSize;
  return configured == 0 || (ext.MemorySize != 0 && ext.MemorySize < configured) ? ext.MemorySize : configured;
}

}  // namespace

BranStatus MpBuildBranParameters(MiniportDeviceExtension& ext) {
  const BranInitParameters parameters{
      .owner = &ext,
      .family = ext.ChipFamily,
      .deviceId = ext.DeviceId,
      .revisionKey = uint32_t{ext.PciRevision} << 8 | ext.ChipRevision,
      .biosHeaderOffset = ext.BiosHeaderOffset,
      .biosImage = ext.BiosRom,
      .registers = ext.Registers[0],
      .auxRegisters = ext.AuxRegisters,
      .callbacks = kCallbacks,
      .flags = (ext.VgaEnabled ? BranInitParameters::kBiosUsable : 0) |
               (ext.TestEnv == 1 ? BranInitParameters::kTestEnvironment : 0),
  };
  return BranInitialize(*ext.BranInstance, parameters);
}

bool MpQueryBiosChipInfo(MiniportDeviceExtension& ext) {
  BranBiosChipInfo info;
  if (BranGetBiosChipInfo(*ext.BranInstance, info) != BranStatus::kSuccess) return false;
  ext.SubsystemId = info.boardId;
  ext.MemoryTypeCode = info.memoryTypeCode;
  ext.BiosChipInfo = {.referenceFrequency = info.referenceFrequency,
                      .referenceDivider = info.referenceDivider,
                      .dacSpeed = info.dacSpeed,
                      .memoryClock = info.memoryClock,
                      .engineClock = info.engineClock,
                      .dacType = info.dacType};
  return true;
}

bool MpQueryChipsetInfo(MiniportDeviceExtension& ext) {
  BranChipsetInfo info;
  if (BranGetChipsetInfo(*ext.BranInstance, info) != BranStatus::kSuccess) return false;
  ext.HostBridge = std::bit_cast<PciIdentity>(info.hostBridgeId);
  ext.AgpBridge = std::bit_cast<PciIdentity>(info.agpBridgeId);
  for (const auto& [flag, lostFeature] : kFeatureOfChipsetFlag) {
    if (info.flags.Has(flag)) ext.FeatureDisable.Set(lostFeature);
  }
  return true;
}

void MpQueryBranBusInfo(MiniportDeviceExtension& ext) {
  if (BranApplyChipsetFixes(*ext.BranInstance) != BranStatus::kSuccess) ext.FeatureDisable.Set(feature::DisableDMA);
  // With its chipset fixes switched off BRAN may choose no level, and the registry's stands.
  if (const uint32_t level = ext.BranInstance->chip.agpLevel) ext.AgpLevel = level;
}

void MpPrepareBranInit(MiniportDeviceExtension& ext) {
  BranInstance& bran = *ext.BranInstance;
  bran.chip.setup = {.agpRate = ext.AgpRate,
                     .channelPreference = ext.MemChannels,
                     .apertureLength = ext.FrameBufferLength,
                     .memorySizeLimit = MemorySizeLimit(ext),
                     .hiddenMemorySize = MpComputeHiddenMemory(ext),
                     .biosHeaderWord = ext.BiosHeaderWord,
                     .frameBufferLocation = static_cast<uint32_t>(ext.FrameBufferPhysical[0]),
                     .biosLength = ext.BiosRomLength,
                     .frameBuffer = ext.FrameBuffer[0]};
  bran.powerState = bran.previousPowerState = MpPowerStateToBranLevel(ext.AdapterPowerState);
}

void MpReadBranResults(MiniportDeviceExtension& ext) {
  const BranChipDescription& chip = ext.BranInstance->chip;
  ext.MemorySize = chip.memorySize;
  ext.VisibleMemorySize = std::min(chip.visibleMemorySize, ext.MappedFrameBufferLength);
  ext.MemoryBusWidth = chip.memoryWidth;
  ext.BiosChipInfo.memoryClock = chip.memoryClock;
  ext.BiosChipInfo.engineClock = chip.engineClock;
}

BranPowerState MpPowerStateToBranLevel(VIDEO_POWER_STATE state) {
  switch (state) {
    case VideoPowerStandBy: return BranPowerState::kStandby;
    case VideoPowerSuspend:
    case VideoPowerOff: return BranPowerState::kOff;
    case VideoPowerHibernate: return BranPowerState::kHibernate;
    default: return BranPowerState::kOn;
  }
}

}  // namespace zrv::mini
