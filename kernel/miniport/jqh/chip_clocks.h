// The engine and memory clocks: reading them, their limits, and changing them while the chip runs.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

// The clock is 2 * crystal * feedback / (reference * post).
struct ChipPllDividers {
  uint32_t reference = 0;
  uint32_t feedback = 0;
  uint32_t post = 1;
};

// A clock whose dividers are blank reads as 0.
ClockPair JqhReadRunningClocks(const JqhObjectData& jqh);
uint32_t JqhReadSecondChannelClock(const JqhObjectData& jqh);
// The running clocks of a chip that can change them, else the BIOS's.
ClockPair JqhClocksInForce(const JqhObjectData& jqh);
uint32_t JqhReadClockSharing(const JqhObjectData& jqh);

uint32_t JqhPostDividerOfSource(uint32_t sourceCode);
uint32_t JqhClockOfDividers(const JqhObjectData& jqh, const ChipPllDividers& dividers);
// Nothing when the feedback divider would not fit its register.
std::optional<ChipPllDividers> JqhComputeChipPll(const JqhObjectData& jqh, uint32_t clock);
uint32_t JqhNearestChipClock(const JqhObjectData& jqh, uint32_t clock);

void JqhReadClockLimits(JqhObjectData& jqh);

enum class ClockChange {
  kGradual,       // Moves the engine clock alone, with the picture up.
  kSynchronized,  // Stops the chip.
};

// With `sharing`, one PLL feeds both and the two clocks must be equal. False when the clocks cannot be produced.
bool JqhProgramClocks(JqhObjectData& jqh, ClockPair target, uint32_t sharing, ClockChange how);

// Does nothing on chips without dynamic clocks.
void JqhSetPowerSaveFeatures(const JqhObjectData& jqh, Flags<PowerSaveFeature> features);

void JqhGetClockInfo(const JqhObjectData& jqh, ControllerClockInfo& info);
SetClocksResult JqhSetClocks(JqhObjectData& jqh, const ControllerClockRequest& request);

}  // namespace zrv::mini
