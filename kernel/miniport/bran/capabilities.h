// The bits of a chip's capability record, which steer BRAN's sequences.
#pragma once

#include <cstdint>

#include "kernel/miniport/bran/instance.h"

namespace zrv::mini::bran {

// A chip has a capability when its record holds any bit of the mask.
struct Capability {
  // Index into the chip's `capabilities` array. The constants below use words 0 to 4, and Has does
  // not check the range, so a new constant must name a word that the record holds.
  uint32_t word;
  uint32_t mask;
};

// One matching bit is enough, even for a mask of several bits. To require all bits of a mask, a
// caller would have to compare the masked word itself.
constexpr bool Has(const BranChipDescription& chip, Capability capability) {
  return (chip.capabilities[capability.word] & capability.mask) != 0;
}

// The row of the ASIC table with the highest revision key that does not exceed `revisionKey`; null if there is none.
const BranAsicEntry* FindAsic(uint32_t deviceId, uint32_t revisionKey);

namespace cap {
inline constexpr Capability kSecondController{0, 1u << 2};
// Two bits, 0x30000: a chip with either bit 16 or bit 17 of word 0 has this capability.
inline constexpr Capability kCoarseMemorySize{0, 3u << 16};
inline constexpr Capability kSecondEngine{0, 1u << 18};

inline constexpr Capability kMobile{1, 1u << 28};

inline constexpr Capability kDynamicClocks{2, 1u << 0};
inline constexpr Capability kDualChannel{2, 1u << 14};
inline constexpr Capability kLateMemoryController{2, 1u << 16};
inline constexpr Capability kKeepsBusClock{2, 1u << 17};
inline constexpr Capability kDepthCacheFix{2, 1u << 18};
inline constexpr Capability kSharedMemory{2, 1u << 19};
inline constexpr Capability kDoubleRateController{2, 1u << 21};
inline constexpr Capability kTvClockGating{2, 1u << 23};
inline constexpr Capability kPowerManagementBlock{2, 1u << 24};
inline constexpr Capability kFastWrite{2, 1u << 29};
inline constexpr Capability kMoreEngineClocks{2, 1u << 30};
inline constexpr Capability kForcesDisplayClock{2, 1u << 31};

inline constexpr Capability kIdleClockControl{3, 1u << 0};
inline constexpr Capability kIndirectMemoryControl{3, 1u << 2};
inline constexpr Capability kTwoChipBridge{3, 1u << 3};
inline constexpr Capability kAgpHoldOff{3, 1u << 6};
inline constexpr Capability kFirstThirdGeneration{3, 1u << 8};
inline constexpr Capability kLaterMobile{3, 1u << 10};
inline constexpr Capability kHalfSpeedEngineClock{3, 1u << 11};
inline constexpr Capability kForcesHostClock{3, 1u << 13};
inline constexpr Capability kFourChannels{3, 1u << 17};
inline constexpr Capability kSetupEngineFix{3, 1u << 18};
inline constexpr Capability kPllNeedsToggle{3, 1u << 19};
inline constexpr Capability kNoSecondPipe{3, 1u << 20};
inline constexpr Capability kForcesProcessorClock{3, 1u << 21};
inline constexpr Capability kForcesDisplayRegisterClock{3, 1u << 22};
inline constexpr Capability kPllNeedsDummyRead{3, 1u << 23};
inline constexpr Capability kLaterBusInterface{3, 1u << 25};
inline constexpr Capability kLaterThirdGeneration{3, 1u << 26};
// The union of the two generation bits: 1 << 8 | 1 << 26 gives 0x04000100, so Has answers true for
// a chip that carries either one. This works because both bits live in word 3; a Capability names
// a single word, so bits from different words cannot be joined this way.
inline constexpr Capability kThirdGeneration{3, kFirstThirdGeneration.mask | kLaterThirdGeneration.mask};
inline constexpr Capability kArbiterTuning{3, 1u << 27};
inline constexpr Capability kWideBus{3, 1u << 31};

inline constexpr Capability kTransmitterSleepsHigh{4, 1u << 0};
inline constexpr Capability kNoReadCombining{4, 1u << 1};
}  // namespace cap

}  // namespace zrv::mini::bran
