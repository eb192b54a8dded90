// BRAN, the chip start-up library: it brings a chip up without help from its video BIOS's code.
// It identifies the chip and the chipset, runs the BIOS's tables, sizes video memory, resets the engine and carries
// the chip through power states.
//
// Order of use: BranInitialize, the queries, BranApplyChipsetFixes; then fill `chip.setup` and run BranInitializeChip,
// BranSetupMemoryController and BranResetEngine.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/instance.h"

namespace zrv::mini {

inline constexpr uint32_t kBranVersion = 0x1FFFF;

struct BranInitParameters {
  static constexpr uint32_t kBiosUsable = 0x1;
  static constexpr uint32_t kTestEnvironment = 0x2;

  uint32_t size = sizeof(BranInitParameters);
  uint32_t version = kBranVersion;
  void* owner = nullptr;
  Family family = Family::kUnknown;
  uint32_t deviceId = 0;
  uint32_t revisionKey = 0;  // PCI revision << 8 | chip revision.
  uint32_t biosHeaderOffset = 0;
  const void* biosImage = nullptr;
  RegisterAperture registers;
  RegisterAperture auxRegisters;
  BranCallbacks callbacks{};
  uint32_t flags = 0;
};

struct BranBiosChipInfo {
  uint32_t size = sizeof(BranBiosChipInfo);
  uint32_t memoryTypeCode = 0;
  uint16_t deviceId = 0;
  uint16_t boardId = 0;  // The PCI subsystem identifier that the BIOS was built for.
  // Clocks are in units of 10 kHz.
  uint16_t memoryClock = 0;
  uint16_t engineClock = 0;
  uint16_t referenceFrequency = 0;
  uint16_t referenceDivider = 0;
  uint16_t dacSpeed = 0;
  uint32_t dacType = 0;  // 0 for the internal DAC.
  uint32_t chipStep = 0;
};

struct BranChipsetInfo {
  uint32_t size = sizeof(BranChipsetInfo);
  uint32_t hostBridgeSlot = 0;
  uint32_t agpBridgeSlot = 0;
  uint32_t hostBridgeId = 0;  // Device << 16 | vendor.
  uint32_t agpBridgeId = 0;
  Flags<BranChipsetFlag> flags;
};

constexpr uint32_t BranGetInstanceSize() { return sizeof(BranInstance); }

// The instance is zeroed but for its `size`.
BranStatus BranInitialize(BranInstance& bran, const BranInitParameters& parameters);
BranStatus BranGetBiosChipInfo(const BranInstance& bran, BranBiosChipInfo& info);
BranStatus BranGetChipsetInfo(const BranInstance& bran, BranChipsetInfo& info);
// Chooses `chip.agpLevel`. kFailed means that bus-master transfers are not safe.
BranStatus BranApplyChipsetFixes(BranInstance& bran);

// `location` is the frame buffer's bus address; an integrated chip answers the one that the system BIOS chose.
BranStatus BranInitializeChip(BranInstance& bran, RegisterAperture registers, uint32_t& location);
BranStatus BranSetupMemoryController(BranInstance& bran);
BranStatus BranResetEngine(BranInstance& bran);

BranStatus BranSetPowerState(BranInstance& bran, BranPowerState state);
BranStatus BranResume(BranInstance& bran);

}  // namespace zrv::mini
