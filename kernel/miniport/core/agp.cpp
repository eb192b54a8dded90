/*
 * Brings up the AGP link between the adapter and the host bridge, reserves the aperture, and
 * switches off the features that the combination cannot use. MpSetUpAgp drives this and records a
 * failure as a feature switch, which later steps consult. Changes of rate and fast write both
 * restart the link through Renegotiate. The table of port services is shared by all adapters and
 * must be filled before an aperture is reserved or released. Calibration stands apart:
 * MpStartAgpCalibration prepares it and returns an interval, and MpRecalibrateAgp performs one
 * round with the stall time stored by the first.
 */
#include "kernel/miniport/core/agp.h"

#include <algorithm>
#include <bit>

#include "common/boards.h"
#include "common/numeric.h"
#include "common/scope_guard.h"
#include "kernel/miniport/core/agp_registers.h"
#include "kernel/miniport/core/chip_control.h"
#include "kernel/miniport/core/os_level.h"
#include "kernel/miniport/core/registers.h"
#include "kernel/miniport/core/registry.h"
#include "kernel/miniport/core/settings.h"
#include "kernel/miniport/support/poll.h"

namespace zrv::mini {
namespace {

using namespace feature;

using namespace agp_reg;
using namespace agp_mode;

constexpr FamilySet kFamiliesWithoutFastWrite{5, 6, 7, 22, 23, 42, 43};

constexpr uint32_t kSmallestAperture = 8 * kMegabyte;
constexpr uint32_t kSmallAperture = 16 * kMegabyte;
constexpr uint32_t kLargestAperture = 32 * kMegabyte;

// One record serves all adapters.
VIDEO_PORT_AGP_INTERFACE_2 agpServices;

AgpPort AdapterPort(MiniportDeviceExtension& ext) { return {PciFunction(ext), kAdapterCapability}; }

// The link may be changed only while it is down. The adapter stops first and starts last.
void Renegotiate(const AgpPort& adapter, const AgpPort& bridge, uint32_t clear, uint32_t set) {
  adapter.ModifyCommand(kEnable, 0);
  bridge.ModifyCommand(kEnable, 0);
  adapter.ModifyCommand(clear, set | kSideBand);
  bridge.ModifyCommand(clear, set | kSideBand);
  bridge.ModifyCommand(0, kEnable);
  adapter.ModifyCommand(0, kEnable);
}

struct RateChoice {
  uint8_t generation;
  uint8_t rate;
  uint32_t commandBits;
};

RateChoice ChooseRate(uint32_t adapterStatus, uint32_t bridgeStatus, uint32_t level) {
  if (bridgeStatus & kMode3) {
    // In mode 3 the rate bits mean other speeds: the 1x bit stands for 4x and the 2x bit for 8x.
    // Only a level of exactly 8 asks for 8x; with any other level a bridge that offers 4x gets it.
    if ((bridgeStatus & kRate2x) && level == 8) return {3, 8, kRate2x};
    if (bridgeStatus & kRate1x) return {3, 4, kRate1x};
    return {3, 0, level & Rate::kMask};
  }
  // The minimum limits the rate and bit_floor leaves one rate bit. An adapter with 1x, 2x and 4x
  // gives 7, a bridge with 1x and 2x gives 3, and at level 4 the minimum is 3, which becomes 2x.
  const uint32_t rate = std::bit_floor(std::min({adapterStatus & Rate::kMask, bridgeStatus & Rate::kMask, level}));
  return {2, static_cast<uint8_t>(rate), rate};
}

bool QueryAgpInterface(MiniportDeviceExtension& ext, USHORT version, USHORT size) {
  // A local table receives the answer, so a failed query leaves the shared one as it was.
  VIDEO_PORT_AGP_INTERFACE_2 services{};
  services.Size = size;
  services.Version = version;
  if (VideoPortQueryServices(&ext, VideoPortServicesAGP, &services) != NO_ERROR) return false;
  agpServices = services;
  return true;
}

bool MpQueryAgpServices(MiniportDeviceExtension& ext) {
  if (!ext.UsesAgp()) return false;
  if (agpServices.AgpReservePhysical) return true;
  return (MpHasNewerPort() &&
          QueryAgpInterface(ext, VIDEO_PORT_AGP_INTERFACE_VERSION_2, sizeof(VIDEO_PORT_AGP_INTERFACE_2))) ||
         QueryAgpInterface(ext, VIDEO_PORT_AGP_INTERFACE_VERSION_1, sizeof(VIDEO_PORT_AGP_INTERFACE));
}

uint32_t WantedApertureSize(const MiniportDeviceExtension& ext) {
  constexpr uint64_t kLargestAutomaticSize = 64 * kMegabyte;
  constexpr uint64_t kGranule = 4 * kMegabyte;

  uint64_t wanted = uint64_t{MpGetParameterValue(ext, Parameter::AgpSize)} * kMegabyte;
  if (wanted == 0) {
    // With 48 megabytes of memory and a small allocation limit, half is 24, which is a multiple of
    // 4 already. The last line then rounds it up to 32; on a chip with the small aperture the
    // limit has cut it to 16 before that.
    wanted = std::min(MpVersionInfo.memorySize / 2, kLargestAutomaticSize);
    wanted = AlignUp(std::max<uint64_t>(wanted, agpServices.AgpAllocationLimit), kGranule);
  }
  const uint32_t limit = ext.ChipCaps.Has(ChipCap::kSmallAgpAperture) ? kSmallAperture : kLargestAperture;
  const auto size = static_cast<uint32_t>(std::min<uint64_t>(wanted, limit));
  return std::has_single_bit(size) ? size : std::max(std::bit_ceil(size), kSmallestAperture);
}

// Only the first pages are committed here; the display driver commits more as it needs them.
bool TryReserveAperture(MiniportDeviceExtension& ext, uint32_t size, VIDEO_PORT_CACHE_TYPE caching) {
  const uint32_t pages = size / ext.PageSize;
  const uint32_t committed = std::min(MpGetParameterValue(ext, Parameter::MHPcommitMultiplier), pages);
  AgpReservationContexts contexts{};

  const uint64_t base = agpServices.AgpReservePhysical(&ext, pages, caching, &contexts.physical).QuadPart;
  if (!contexts.physical) return false;
  ScopeGuard releasePhysical([&] { agpServices.AgpReleasePhysical(&ext, contexts.physical); });
  // The aperture must lie below 4 gigabytes and start at a multiple of its size. At 0xE1000000 a
  // size of 32 megabytes is refused, but one of 16 would fit.
  if (base == 0 || base > UINT32_MAX || base % size != 0) return false;

  if (!agpServices.AgpCommitPhysical(&ext, contexts.physical, committed, 0)) return false;
  ScopeGuard freePhysical([&] { agpServices.AgpFreePhysical(&ext, contexts.physical, committed, 0); });

  void* mapping = agpServices.AgpReserveVirtual(&ext, nullptr, contexts.physical, &contexts.kernelMapping);
  if (!mapping) return false;
  ScopeGuard releaseVirtual([&] { agpServices.AgpReleaseVirtual(&ext, contexts.kernelMapping); });
  if (!agpServices.AgpCommitVirtual(&ext, contexts.kernelMapping, committed, 0)) return false;

  // From here nothing can fail, so the guards let go. Until now an early return ran them in
  // reverse order: virtual release, then physical free, then physical release.
  releaseVirtual.Dismiss();
  freePhysical.Dismiss();
  releasePhysical.Dismiss();
  ext.AgpReservations = contexts;
  ext.AgpApertureBase = base;
  ext.AdapterFlags.Set(kAdapterAgpApertureReserved);
  ext.MemoryManager->agpCommitCount = committed;
  (*ext.MemoryManager)[MemoryPool::kAgp] = {.busAddress = base,
                                            .virtualAddress = mapping,
                                            .size = size,
                                            .chipAddress = static_cast<uint32_t>(base),
                                            .flag = caching != VpNonCached};
  return true;
}

bool MpReserveAgpAperture(MiniportDeviceExtension& ext) {
  const VIDEO_PORT_CACHE_TYPE caching = ext.Disabled(DisableUswcAgp) ? VpNonCached : VpWriteCombined;
  // A failed attempt has given back what it took, so the next starts afresh at half the size, for
  // example 32, 16, then 8 megabytes.
  for (uint32_t size = WantedApertureSize(ext); size >= kSmallestAperture; size /= 2) {
    if (TryReserveAperture(ext, size, caching)) return true;
  }
  return false;
}

bool AgpWritesAreUnsafe(const MiniportDeviceExtension& ext) {
  constexpr uint32_t kLastAffectedStep = 6;
  if (ext.ChipFamily == Family::k5 && ext.ChipStep >= 1 && ext.ChipStep <= kLastAffectedStep &&
      !ext.Registers[0].AnySet(agp_mirror::kStatus, kRate4x)) {
    return true;
  }
  return BoardHas(ext.DeviceId, kBoardNoAgpWrites) || ext.ChipCaps.Has(ChipCap::kNoAgpWrites);
}

bool FastWriteIsUnsafe(const MiniportDeviceExtension& ext) {
  return (ext.ChipFamily == Family::k8 && (ext.ChipStep == 1 || ext.ChipStep == 2)) ||
         BoardHas(ext.DeviceId, kBoardNoFastWrite);
}

void MpAdjustFeatureSwitches(MiniportDeviceExtension& ext) {
  if (ext.Disabled(DisableAGP)) {
    ext.FeatureDisable.Set(DisableAGPDFB, DisableAGPTexture);
  } else if (AgpWritesAreUnsafe(ext)) {
    ext.FeatureDisable.Set(DisableAGPWrite);
  }
}

void MpEnableBridgeAgp() {
  if (const std::optional<AgpPort> bridge = MpFindAgpBridge()) bridge->ModifyCommand(0, kEnable);
}

void MpClearAgpControlBits(const MiniportDeviceExtension& ext) {
  ext.Registers[0].ClearBits(agp_calibration::kRegister, agp_calibration::kSelf);
}

PciFunction DriftingBridge() { return {pci::kHostBus, kDriftingBridgeSlot}; }

bool LinkNeedsCalibration() {
  const std::optional<AgpPort> bridge = MpFindAgpBridge();
  return bridge && MajorRevision::Get(bridge->function.Dword(bridge->capability)) >= 3 && (bridge->Status() & kMode3) &&
         DriftingBridge().Read<PciIdentity>(0) == kDriftingBridge;
}

}  // namespace

uint32_t AgpPort::Status() const { return function.Dword(capability + kStatusOffset); }
uint32_t AgpPort::Command() const { return function.Dword(capability + kCommandOffset); }
void AgpPort::ModifyCommand(uint32_t clear, uint32_t set) const {
  function.Modify(capability + kCommandOffset, clear, set);
}

std::optional<AgpPort> MpFindAgpBridge() {
  for (uint32_t slot = 0; slot < pci::kSlotsPerBus; ++slot) {
    const PciFunction function(pci::kHostBus, slot);
    const std::optional<PCI_COMMON_HEADER> header = function.Header();
    if (!header || !(header->Status & PCI_STATUS_CAPABILITIES_LIST) || header->BaseClass != PCI_CLASS_BRIDGE_DEV) {
      continue;
    }
    const std::optional<uint32_t> capability = function.FindCapability(PCI_CAPABILITY_ID_AGP);
    if (!capability) continue;
    const AgpPort port{function, *capability};
    // A function of this vendor that reports mode 3 but is not enabled is passed over, and the
    // search goes on to the next slot. If no other bridge turns up, the result is empty, so
    // callers treat the link as absent.
    const bool idleTwin =
        header->VendorID == kVendorWithTwoAgpFunctions && (port.Status() & kMode3) && !(port.Command() & kEnable);
    if (!idleTwin) return port;
  }
  return std::nullopt;
}

bool MpIsAgpEnabled(MiniportDeviceExtension& ext) {
  const PciFunction function(ext);
  const std::optional<uint32_t> capability = function.FindCapability(PCI_CAPABILITY_ID_AGP);
  return capability && (AgpPort{function, *capability}.Command() & kEnable);
}

bool MpIsFastWriteEnabled(MiniportDeviceExtension& ext) { return AdapterPort(ext).Command() & kFastWrite; }

void MpSetUpAgp(MiniportDeviceExtension& ext) {
  // The order matters: the aperture is reserved through the services that the first call finds,
  // and the first failure skips the rest. MpAdjustFeatureSwitches must run after this, because it
  // turns DisableAGP into the switches for textures and DFB.
  if (!MpQueryAgpServices(ext) || !MpSetAgpRate(ext, ext.AgpLevel) || !MpReserveAgpAperture(ext)) {
    ext.FeatureDisable.Set(DisableAGP);
  }
  MpSetAgpFastWrite(ext);
  MpAdjustFeatureSwitches(ext);
  MpKeepIntegratedBridgeEnabled(ext);
}

bool MpSetAgpRate(MiniportDeviceExtension& ext, uint32_t level) {
  if (!ext.UsesAgp()) return false;
  const std::optional<AgpPort> bridge = MpFindAgpBridge();
  // Renegotiate turns side-band addressing on at both ends, so a bridge without it is refused.
  if (!bridge || !(bridge->Status() & kSideBand)) return false;

  const AgpPort adapter = AdapterPort(ext);
  const RateChoice choice = ChooseRate(adapter.Status(), bridge->Status(), level);
  Renegotiate(adapter, *bridge, Rate::kMask, choice.commandBits);
  ext.AgpRate = choice.rate;
  ext.AgpGeneration = choice.generation;
  return true;
}

bool MpSetAgpFastWrite(MiniportDeviceExtension& ext) {
  // This comes before the early returns, so the switch is set even when no AGP link can be
  // negotiated.
  if (FastWriteIsUnsafe(ext)) ext.FeatureDisable.Set(kNoFastWrite);
  if (!ext.UsesAgp() || kFamiliesWithoutFastWrite.Contains(ext.ChipFamily)) return false;
  const std::optional<AgpPort> bridge = MpFindAgpBridge();
  if (!bridge || !HasAllBits(bridge->Status(), kSideBand | kFastWrite)) return false;

  const bool allowed = !ext.Disabled(kNoFastWrite);
  // The link is not restarted when fast write is allowed and already on. When it is not allowed,
  // both ends have the bit cleared, whatever the adapter reports.
  if (!allowed || !MpIsFastWriteEnabled(ext)) {
    Renegotiate(AdapterPort(ext), *bridge, kFastWrite, allowed ? kFastWrite : 0);
  }
  return allowed;
}

void MpKeepIntegratedBridgeEnabled(MiniportDeviceExtension& ext) {
  if (kIntegratedFamilies.Contains(ext.ChipFamily) && !ext.UsesAgp()) MpEnableBridgeAgp();
}

const VIDEO_PORT_AGP_INTERFACE& MpAgpServices() { return agpServices; }

MiniportDeviceExtension* MpAgpOwner(MiniportDeviceExtension& ext) {
  return ext.Has(MP_FLAG_AGP) || ext.Peer ? &ext.Primary() : nullptr;
}

void MpReleaseAgpAperture(MiniportDeviceExtension& ext) {
  MiniportDeviceExtension& owner = ext.Primary();
  // Taking the contexts out leaves empty ones behind, so a second call finds no physical context
  // and releases nothing. The two names bind in the order in which the structure declares its
  // members.
  const auto [physical, kernelMapping] = std::exchange(owner.AgpReservations, {});
  const uint32_t committed = std::exchange(owner.MemoryManager->agpCommitCount, 0);
  if (physical) {
    if (committed != 0) agpServices.AgpFreeVirtual(&owner, kernelMapping, committed, 0);
    // The mapping goes before the physical pages behind it, the reverse of the order in
    // TryReserveAperture.
    agpServices.AgpReleaseVirtual(&owner, kernelMapping);
    if (committed != 0) agpServices.AgpFreePhysical(&owner, physical, committed, 0);
    agpServices.AgpReleasePhysical(&owner, physical);
  }
  (*owner.MemoryManager)[MemoryPool::kAgp] = {};
}

uint32_t MpStartAgpCalibration(MiniportDeviceExtension& ext) {
  if (ext.Disabled(DisableAGP) || !LinkNeedsCalibration()) return 0;
  if (ext.Disabled(DisableAgp8xCalibrationFix)) {
    DriftingBridge().Modify(kCalibrationControl, kHoldCalibration, 0);
    return 0;
  }
  // One double word carries both the stall and the interval. A missing registry value and a stored
  // 0 both lead to the default, and a return of 0 above means that there is nothing to repeat.
  uint32_t times = MpReadDeviceDword(ext, u"QVL.AGP8XCalibrationTimerValues").value_or(0);
  if (times == 0) times = kDefaultCalibrationTimes;
  MpClearAgpControlBits(ext);
  DriftingBridge().Modify(kCalibrationControl, 0, kHoldCalibration);
  ext.AgpCalibrationStall = CalibrationStall::Get(times);
  return CalibrationInterval::Get(times);
}

// Depends on MpStartAgpCalibration having stored the stall time and set the hold bit. The hold is
// lifted for that time and then put back.
void MpRecalibrateAgp(const MiniportDeviceExtension& ext) {
  DriftingBridge().Modify(kCalibrationControl, kHoldCalibration, 0);
  Stall(ext.AgpCalibrationStall);
  DriftingBridge().Modify(kCalibrationControl, 0, kHoldCalibration);
}

}  // namespace zrv::mini
