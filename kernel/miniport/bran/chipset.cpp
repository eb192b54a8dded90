/*
 * Finds the host bridge and the AGP bridge in PCI configuration space and adapts the bus settings
 * to them. FindBridges has to run first, because the rules and the fixes all work from the bridge
 * headers that it stores in the instance. ApplyChipsetRules turns those identifiers into flags
 * without writing to a bridge, whereas BranApplyChipsetFixes may write to the bridges and settles
 * the AGP level. That level is chosen in order of precedence: the registry, then a suggestion from
 * a bridge's workaround, then the highest level.
 */
#include "kernel/miniport/bran/chipset.h"

#include <ntdef.h>

#include <algorithm>
#include <bit>

#include "common/bit_field.h"
#include "common/boards.h"
#include "kernel/miniport/bran/bran.h"
#include "kernel/miniport/bran/capabilities.h"
#include "kernel/miniport/bran/config_space.h"

namespace zrv::mini {
namespace bran {
namespace {

// Bridges are written as their first configuration dword: device'vendor.
constexpr uint32_t OurBridge(uint32_t deviceId) { return deviceId << 16 | kPciVendorId; }

constexpr uint32_t kFastWriteBridges[] = {0x255D'8086,
                                          0x2560'8086,
                                          0x3168'1106,
                                          0x3189'1106,
                                          0x700E'1022,
                                          0x0645'1039,
                                          0x0648'1039,
                                          0x1A21'8086,
                                          0x1A30'8086,
                                          0x2530'8086,
                                          0x2531'8086,
                                          0x2550'8086,
                                          OurBridge(device_id::kHostBridge3200),
                                          OurBridge(device_id::kHostBridge3300)};
constexpr uint32_t kBridgesThatLoseAgpWrites[] = {0x0305'1106,
                                                  0x0391'1106,
                                                  0x0597'1106,
                                                  0x0605'1106,
                                                  0x0691'1106,
                                                  0x1541'10B9,
                                                  0x1651'10B9,
                                                  0x5600'1039,
                                                  0x700C'1022,
                                                  0x700E'1022,
                                                  OurBridge(device_id::kHostBridge3100)};
// A bridge in the list above matters for these families alone; other families keep AGP writes on
// it.
constexpr FamilySet kFamiliesHurtByLostWrites{44, 45};
constexpr uint32_t kBridgesThatLoseConfigSpace[] = {0x0305'1106, 0x7190'8086};
constexpr uint32_t kVendorsThatSuitFirstBoardVersion[] = {0x1022, 0x1166, 0x8086};

constexpr uint32_t kSlotCount = 256;
constexpr uint32_t kDefaultHostBridgeSlot = 0;
constexpr uint32_t kDefaultAgpBridgeSlot = 1;
constexpr uint8_t kHostBridgeSubClass = 0;
constexpr uint8_t kPciBridgeSubClass = 4;
constexpr uint32_t kHighestAgpLevel = 8;

bool IsListed(const auto& list, uint32_t id) { return std::ranges::find(list, id) != std::end(list); }

bool HasAgpCapability(const ConfigSpace& space) { return space.FindAgpCapability().has_value(); }

bool ForwardsVga(const ConfigSpace& space) {
  constexpr uint32_t kBridgeControl = 62;
  constexpr uint8_t kVgaEnable = 0x8;
  // A failed read counts as 0, so a bridge that cannot be read is not taken to forward VGA.
  return (space.Get<uint8_t>(kBridgeControl).value_or(0) & kVgaEnable) != 0;
}

BranBridge ReadBridge(const BranInstance& bran, uint32_t slot) {
  // If the header cannot be read, the result is a default header that still carries the slot
  // number.
  return {ConfigSpace(bran, slot).Get<BranBridge::Header>(0).value_or(BranBridge::Header{}), slot};
}

BranBridge FindBridge(const BranInstance& bran, uint8_t subClass, bool (*qualifies)(const ConfigSpace&),
                      uint32_t defaultSlot) {
  // The lowest matching slot wins. The class is compared first, so the further configuration reads
  // in `qualifies` are spent on bridges of the right kind.
  for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
    const BranBridge bridge = ReadBridge(bran, slot);
    const BranBridge::Header& header = bridge.header;
    if (header.baseClass == PCI_CLASS_BRIDGE_DEV && header.subClass == subClass && header.interface == 0 &&
        qualifies(ConfigSpace(bran, slot))) {
      return bridge;
    }
  }
  // The fallback is not checked for class or capability, so callers may get a header that
  // describes something else or nothing.
  return ReadBridge(bran, defaultSlot);
}

// One vendor's bridges can be set to show an older model's identifier.
void UnmaskHostBridge(BranInstance& bran) {
  constexpr uint16_t kMaskingVendor = 0x1106;
  constexpr uint32_t kMaskControl = 252;
  constexpr uint16_t kMasked = 0x1;
  if (bran.hostBridge.header.vendorId != kMaskingVendor) return;

  const ConfigSpace space(bran, bran.hostBridge.slot);
  // An unreadable control word counts as unmasked, and the header found by the scan is kept.
  if ((space.Get<uint16_t>(kMaskControl).value_or(0) & kMasked) == 0) return;
  space.Change<uint16_t>(kMaskControl, Clear(kMasked));
  // The header has to be read while the mask is off. Afterwards the mask is set again, so
  // `bran.hostBridge` holds the real identifier while the hardware goes on showing the older one.
  bran.hostBridge = ReadBridge(bran, bran.hostBridge.slot);
  space.Change<uint16_t>(kMaskControl, Set(kMasked));
}

bool AllowsFastWrite(const BranInstance& bran) {
  const bool capable = Has(bran.chip, cap::kFastWrite);
  // An older chip on an unlisted bridge needs both the capability and the platform's force option.
  // A third-generation chip, or any chip on a listed bridge, is allowed fast writes unless the
  // option disables them.
  if (!Has(bran.chip, cap::kThirdGeneration) && !IsListed(kFastWriteBridges, bran.hostBridge.Id())) {
    return capable && bran.platformOptions.Has(BranPlatformOption::kForceAgpFastWrite);
  }
  return !bran.options.Has(BranOption::kDisableAgpFastWrite);
}

bool AllowsAgpWrites(const BranInstance& bran) {
  // Family 44 on bridge 0x0305'1106 is refused, while the same chip on 0x2560'8086 is allowed. A
  // chip that is not on AGP is always refused.
  return bran.chip.busKind == BranBusKind::kAgp && !(kFamiliesHurtByLostWrites.Contains(bran.chip.family) &&
                                                     IsListed(kBridgesThatLoseAgpWrites, bran.hostBridge.Id()));
}

// The workarounds of single host bridges. Each answers false when bus-master transfers cannot be trusted.
class HostBridgeFixes {
 public:
  explicit HostBridgeFixes(BranInstance& bran)
      : bran_(bran), space_(bran, bran.hostBridge.slot), revision_(bran.hostBridge.header.revision) {}

  // A case is picked by the full device and vendor identifier, and some cases then look at the
  // revision. Bridges without a case need no workaround and count as success.
  bool Apply() {
    switch (bran_.hostBridge.Id()) {
      case 0x0391'1106:
        if (revision_ < 2) SuggestLevel(2);
        return DelayAgpReads();
      case 0x0305'1106: return DelayAgpReads();
      // If the level cannot be settled because the read fails, the read delay is not applied
      // either and the whole fix fails.
      case 0x0691'1106: return LimitLevelByRevision() && DelayAgpReads();
      case 0x1130'8086: return LimitIdleClocks();
      case 0x3340'8086: return Use(BranAgpWorkaround::kSlowBridge);
      case kBridgeWithOptionalFix: return space_.Change(kPrefetchControl, Set(kNoPrefetch));
      case 0x1A30'8086: return UseWorkaroundIfThrottled();
      // No register is involved: revision 1 of this bridge is refused outright, and the others
      // pass.
      case 0x2500'8086: return revision_ != 1;
      case 0x3575'8086:
        if (revision_ == 0 || revision_ == 64) SuggestLevel(1);
        return Use(BranAgpWorkaround::kSlowBridge);
      case 0x7180'8086: return space_.Change(kAgpControl, Set(kPostedWrites));
      case 0x7190'8086:
        if (bran_.platformOptions.Has(BranPlatformOption::kMobilePlatform)) Use(BranAgpWorkaround::kMobileBridge);
        // Clears both bits, 0xA000 together, whether or not the mobile workaround was chosen. The
        // bridge in the case above gets the posted-write bit set instead.
        return space_.Change(kAgpControl, Clear(kPostedWrites | kSnoopedWrites));
      default: return true;
    }
  }

  static constexpr uint32_t kBridgeWithOptionalFix = 0x1541'10B9;

 private:
  static constexpr uint32_t kPrefetchControl = 64;
  static constexpr uint32_t kNoPrefetch = 1u << 31;
  static constexpr uint32_t kReadControl = 172;
  static constexpr uint32_t kAgpControl = 176;
  static constexpr uint32_t kPostedWrites = 1u << 13;
  static constexpr uint32_t kSnoopedWrites = 1u << 15;

  void SuggestLevel(uint32_t level) {
    // A level that is already set stays, so the registry's choice beats a workaround and the first
    // suggestion beats a later one.
    if (bran_.chip.agpLevel == 0) bran_.chip.agpLevel = level;
  }

  bool Use(BranAgpWorkaround workaround) {
    // The instance holds one workaround, so a second call replaces the first. The constant true
    // lets a case return this directly.
    bran_.agpWorkaround = workaround;
    return true;
  }

  bool DelayAgpReads() const {
    constexpr uint32_t kReadSynchronisation = 1u << 6;
    return space_.Change(kReadControl, Set(kReadSynchronisation));
  }

  bool LimitLevelByRevision() {
    constexpr uint8_t kFirstFastRevision = 192;
    constexpr uint8_t kLastDoubtfulRevision = 196;
    constexpr uint32_t kQuadRateCapable = 0x1;
    // Revision 190 gets level 1 and returns without touching the bridge. Revisions 192 to 196 get
    // level 2 if the capability bit is clear. Revision 197 gets no suggestion, so
    // BranApplyChipsetFixes later fills in 8.
    if (revision_ < kFirstFastRevision) SuggestLevel(1);
    if (bran_.chip.agpLevel != 0) return true;
    const auto control = space_.Get<uint32_t>(kReadControl);
    if (control && (*control & kQuadRateCapable) == 0 && revision_ <= kLastDoubtfulRevision) SuggestLevel(2);
    return control.has_value();
  }

  bool LimitIdleClocks() {
    constexpr uint32_t kModeControl = 140;
    constexpr uint32_t kMobileMode = 0x1;
    constexpr uint32_t kMaxIdleClocks = 64;
    const auto mode = space_.Get<uint32_t>(kModeControl);
    if (!mode) return false;
    // In mobile mode the workaround replaces the limit, and the registry value stays as it is.
    if ((*mode & kMobileMode) != 0) return Use(BranAgpWorkaround::kSlowBridge);
    uint32_t& idleClocks = bran_.registry.agpMaxIdleClocks;
    // Edits the registry value held in the instance: 100 becomes 64, and 32 stays 32. With
    // kNoIdleClockLimit set, 64 is written whatever the value was.
    if (bran_.state.Has(BranStateFlag::kNoIdleClockLimit) || idleClocks > kMaxIdleClocks) idleClocks = kMaxIdleClocks;
    return true;
  }

  bool UseWorkaroundIfThrottled() {
    constexpr uint32_t kFeatures = 228;
    constexpr uint32_t kThrottled = 1u << 30;
    const auto features = space_.Get<uint32_t>(kFeatures);
    if (features && (*features & kThrottled) != 0) Use(BranAgpWorkaround::kSlowBridge);
    // False means that the register could not be read; a bridge that is not throttled still
    // succeeds.
    return features.has_value();
  }

  BranInstance& bran_;
  ConfigSpace space_;
  uint8_t revision_;
};

bool FixAgpBridge(const BranInstance& bran) {
  constexpr uint32_t kBridgeWithShortLatency = 0x5243'10B9;
  constexpr uint32_t kLatencyControl = 132;
  using Latency = BitField<7, 0>;
  // Replaces the low byte and keeps the rest: 0x12345640 becomes 0x12345603.
  constexpr BitChange kLongLatency = Replace(Latency::kMask, Latency::Encode(3));
  if (bran.agpBridge.Id() != kBridgeWithShortLatency || bran.options.Has(BranOption::kDisableBridgeFix)) return true;
  return ConfigSpace(bran, bran.agpBridge.slot).Change(kLatencyControl, kLongLatency);
}

void TakeAgpLevelFromRegistry(BranInstance& bran) {
  const uint32_t level = bran.registry.agpLevel;
  // Accepts 1, 2, 4 and 8. Values such as 0, 3 and 16 fail the test and fall through to the board
  // version check; if that does not apply either, the level is left as it was.
  if (std::has_single_bit(level) && level <= kHighestAgpLevel) {
    bran.chip.agpLevel = level;
  } else if (bran.registry.aibVersion == 1 &&
             !IsListed(kVendorsThatSuitFirstBoardVersion, bran.hostBridge.header.vendorId)) {
    bran.chip.agpLevel = 1;
  }
}

BranStatus FixBridges(BranInstance& bran) {
  if (bran.options.Has(BranOption::kDisableChipsetFixs)) return BranStatus::kSuccess;
  // This bridge's fix shares an option with the AGP bridge fix, so setting the option skips both.
  if (bran.options.Has(BranOption::kDisableBridgeFix) &&
      bran.hostBridge.Id() == HostBridgeFixes::kBridgeWithOptionalFix) {
    return BranStatus::kSuccess;
  }
  // The AGP bridge is not touched when the host bridge's fix has failed.
  return HostBridgeFixes(bran).Apply() && FixAgpBridge(bran) ? BranStatus::kSuccess : BranStatus::kFailed;
}

}  // namespace

void FindBridges(BranInstance& bran) {
  bran.hostBridge = FindBridge(bran, kHostBridgeSubClass, HasAgpCapability, kDefaultHostBridgeSlot);
  bran.agpBridge = FindBridge(bran, kPciBridgeSubClass, ForwardsVga, kDefaultAgpBridgeSlot);
  // Needs the host bridge found above, and must come before anything compares its identifier,
  // since a masked one could match the wrong list entry.
  UnmaskHostBridge(bran);
}

void ApplyChipsetRules(BranInstance& bran) {
  // The flags are stated in the negative, so each answer is inverted.
  bran.chipsetFlags.Set(BranChipsetFlag::kNoFastWrite, !AllowsFastWrite(bran));
  bran.chipsetFlags.Set(BranChipsetFlag::kNoAgpWrites, !AllowsAgpWrites(bran));
  bran.platformOptions.Set(BranPlatformOption::kLosesConfigSpace,
                           IsListed(kBridgesThatLoseConfigSpace, bran.hostBridge.Id()));
}

}  // namespace bran

BranStatus BranApplyChipsetFixes(BranInstance& instance) {
  // Must come before the fixes: SuggestLevel yields to a level that is already there.
  bran::TakeAgpLevelFromRegistry(instance);
  const BranStatus status = bran::FixBridges(instance);
  // Also when the fixes are switched off or fail: level 0 would leave the bus without a rate.
  if (instance.chip.agpLevel == 0) instance.chip.agpLevel = bran::kHighestAgpLevel;
  return status;
}

}  // namespace zrv::mini
