// Starting an instance, and the queries that describe the chip and the chipset.

#include "kernel/miniport/bran/bran.h"

#include <ntdef.h>

#include "kernel/miniport/bran/bios.h"
#include "kernel/miniport/bran/capabilities.h"
#include "kernel/miniport/bran/chipset.h"
#include "kernel/miniport/bran/config_space.h"
#include "kernel/miniport/bran/registers.h"
#include "kernel/miniport/support/switches.h"

namespace zrv::mini {
namespace {

constexpr char kBanner[] = "[ZRV LIB=BRAN.LIB,IA32,6.0029]";

using enum BranOption;

constexpr WideSwitchRow Row(const char16_t* name, auto option) { return {name, ToUnderlying(option)}; }

constexpr WideSwitchRow kOptionRows[] = {
    Row(u"DisableXRegisterInit", kDisableXRegisterInit),
    Row(u"DisableMemInit", kDisableMemInit),
    Row(u"DisableFullAdapterInit", kDisableFullAdapterInit),
    Row(u"DisableMultiAdapter", kDisableMultiAdapter),
    Row(u"DisablePllInit", kDisablePllInit),
    Row(u"DisableAdapterInitSkip", kDisableAdapterInitSkip),
    Row(u"DisableHobnail", kDisableHobnail),
    Row(u"DisableSClkHalfSpeed", kDisableSClkHalfSpeed),
    Row(u"DisableChipsetFixs", kDisableChipsetFixs),
    Row(u"DisableAGPFW", kDisableAgpFastWrite),
    Row(u"DisableALIFix", kDisableBridgeFix),
    Row(u"DisableProgPCILatency", kDisableProgPciLatency),
    Row(u"DisableRXConfig", kDisableRxConfig),
    Row(u"DisableDynamicEnableMode", kDisableDynamicEnableMode),
    Row(u"DisableHW0DebugD3Hot", kDisableHw0DebugD3Hot),
};

constexpr WideSwitchRow kPlatformOptionRows[] = {
    Row(u"MobilePlatform", BranPlatformOption::kMobilePlatform),
    Row(u"ForceAGPFastWriteON", BranPlatformOption::kForceAgpFastWrite),
};

constexpr Flags<BranOption> kTestEnvironmentOptions{kDisableMemInit, kDisableFullAdapterInit, kDisablePllInit,
                                                    kDisableDynamicEnableMode};

constexpr FamilySet kThirdGenerationFamilies{44, 45};
constexpr uint32_t kThirdGenerationLatencyTimer = 0x20000000;
constexpr uint32_t kLatencyTimer = 0x775771BF;

void TakeParameters(BranInstance& instance, const BranInitParameters& parameters) {
  instance.owner = parameters.owner;
  instance.callbacks = parameters.callbacks;
  instance.banner = kBanner;
  instance.biosFlags.Set(BranBiosFlag::kUsable, (parameters.flags & BranInitParameters::kBiosUsable) != 0);

  BranChipDescription& chip = instance.chip;
  chip.deviceId = parameters.deviceId;
  chip.family = parameters.family;
  chip.revisionKey = parameters.revisionKey;
  chip.biosHeaderOffset = parameters.biosHeaderOffset;
  chip.biosImage = parameters.biosImage;
  chip.registers = parameters.registers;
  chip.auxRegisters = parameters.auxRegisters;
}

BranBusKind FindBusKind(const bran::ConfigSpace& space) {
  constexpr uint32_t kAgpCommand = 8;
  constexpr uint32_t kSideBandEnabled = 1u << 9;
  const auto capability = space.FindAgpCapability();
  const bool agp = capability && (space.Get<uint32_t>(*capability + kAgpCommand).value_or(0) & kSideBandEnabled) != 0;
  return agp ? BranBusKind::kAgp : BranBusKind::kPci;
}

bool IdentifyChip(BranInstance& instance) {
  constexpr uint32_t kIdleClockField = 0xFF;
  BranChipDescription& chip = instance.chip;
  const bran::ConfigSpace space(instance);
  chip.busKind = FindBusKind(space);
  if (!chip.registers.AnySet(pci_mirror::kCommand, PCI_ENABLE_BUS_MASTER) &&
      !space.Change<uint16_t>(bran::ConfigSpace::kCommand, bran::Set(PCI_ENABLE_BUS_MASTER))) {
    instance.chipsetFlags.Set(BranChipsetFlag::kNoBusMaster);
  }
  instance.state.Set(BranStateFlag::kNoIdleClockLimit, !chip.registers.AnySet(agp_control::kRegister, kIdleClockField));

  const BranAsicEntry* asic = bran::FindAsic(chip.deviceId, chip.revisionKey);
  if (asic == nullptr) return false;
  chip.family = asic->family;
  chip.chipStep = asic->chipStep;
  chip.capabilities = *asic->capabilities;
  return true;
}

uint32_t ReadValue(const BranInstance& instance, const char16_t* name, uint32_t fallback = 0) {
  uint32_t value = fallback;
  instance.callbacks.readRegistry(instance.owner, name, fallback, value);
  return value;
}

void ReadOptions(BranInstance& instance, bool testEnvironment) {
  const auto fold = [&](const auto& rows) {
    return FoldSwitches(rows, SwitchPolicy::kNonZero, [&](const char16_t* name) { return ReadValue(instance, name); });
  };
  instance.options = Flags<BranOption>::FromWord(fold(kOptionRows));
  instance.platformOptions = Flags<BranPlatformOption>::FromWord(fold(kPlatformOptionRows));
  if (Has(instance.chip, bran::cap::kNoSecondPipe)) instance.options.Set(kDisableRxConfig);
  if (!Has(instance.chip, bran::cap::kHalfSpeedEngineClock)) instance.options.Clear(kDisableSClkHalfSpeed);
  if (testEnvironment) instance.options.Set(kTestEnvironmentOptions);

  const bool thirdGeneration = kThirdGenerationFamilies.Contains(instance.chip.family);
  instance.registry = {
      .memInitLatencyTimer =
          ReadValue(instance, u"MemInitLatencyTimer", thirdGeneration ? kThirdGenerationLatencyTimer : kLatencyTimer),
      .agpLevel = ReadValue(instance, u"AgpLevel"),
      .aibVersion = ReadValue(instance, u"AiBVersion"),
      .sdrDcLineSize = ReadValue(instance, u"SdrDcLineSize"),
      .agpMaxIdleClocks = ReadValue(instance, u"WmAgpMaxIdleClk"),
      .memoryClock = ReadValue(instance, u"MCLK"),
      .engineClock = ReadValue(instance, u"XCLK"),
  };
}

void ReadBiosDescription(BranInstance& instance) {
  constexpr uint8_t kFirstRevisionWithFlags = 8;
  constexpr uint8_t kDualViewAllowed = 0x1;
  const bran::Bios bios(instance);
  const auto header = bios.Header();
  if (!header) return;
  if (header->revision >= kFirstRevisionWithFlags && (header->flags & kDualViewAllowed) == 0) {
    instance.chipsetFlags.Set(BranChipsetFlag::kNoDualView);
  }

  BranChipDescription& chip = instance.chip;
  chip.boardId = header->boardId;
  chip.memoryKind = header->memoryKind;
  chip.dacType = header->dacType;
  const auto plls = bios.Table<bran::PllInformation>(header->pllInformation);
  if (!plls) return;
  chip.memoryClock = plls->memoryClock;
  chip.engineClock = plls->engineClock;
  chip.referenceFrequency = plls->pixel.referenceFrequency;
  chip.referenceDivider = plls->pixel.referenceDivider;
  chip.dacSpeed = static_cast<uint16_t>(plls->pixel.maxOutput);
}

}  // namespace

BranStatus BranInitialize(BranInstance& instance, const BranInitParameters& parameters) {
  if (instance.size != BranGetInstanceSize()) return BranStatus::kInvalid;
  if (instance.initialized) return BranStatus::kAlreadyInitialized;
  if (parameters.version != kBranVersion) return BranStatus::kBadVersion;
  if (!parameters.registers) return BranStatus::kInvalid;

  TakeParameters(instance, parameters);
  if (!IdentifyChip(instance)) return BranStatus::kInvalid;
  ReadOptions(instance, (parameters.flags & BranInitParameters::kTestEnvironment) != 0);
  bran::FindBridges(instance);
  bran::ApplyChipsetRules(instance);
  ReadBiosDescription(instance);
  instance.initialized = true;
  return BranStatus::kSuccess;
}

BranStatus BranGetBiosChipInfo(const BranInstance& instance, BranBiosChipInfo& info) {
  if (info.size < sizeof info) return BranStatus::kBadVersion;
  const BranChipDescription& chip = instance.chip;
  info = {.memoryTypeCode = chip.memoryKind,
          .deviceId = static_cast<uint16_t>(chip.deviceId),
          .boardId = chip.boardId,
          .memoryClock = chip.memoryClock,
          .engineClock = chip.engineClock,
          .referenceFrequency = chip.referenceFrequency,
          .referenceDivider = chip.referenceDivider,
          .dacSpeed = chip.dacSpeed,
          .dacType = chip.dacType,
          .chipStep = chip.chipStep};
  return BranStatus::kSuccess;
}

BranStatus BranGetChipsetInfo(const BranInstance& instance, BranChipsetInfo& info) {
  if (info.size < sizeof info) return BranStatus::kBadVersion;
  info = {.hostBridgeSlot = instance.hostBridge.slot,
          .agpBridgeSlot = instance.agpBridge.slot,
          .hostBridgeId = instance.hostBridge.Id(),
          .agpBridgeId = instance.agpBridge.Id(),
          .flags = instance.chipsetFlags};
  return BranStatus::kSuccess;
}

}  // namespace zrv::mini
