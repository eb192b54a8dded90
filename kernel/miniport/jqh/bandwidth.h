// What the memory can deliver and what scan-out takes of it, in MB/s, and the display FIFOs that arbitrate between
// them.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

bool JqhHasDoubleRateMemory(const JqhObjectData& jqh);

FixedPoint JqhComputeBandwidthFromClock(const JqhObjectData& jqh, uint32_t memoryClock);
FixedPoint JqhComputeBandwidthLimit(const JqhObjectData& jqh);

// After a change of memory clock, keeps what VOX has charged against the table's limits.
void JqhUpdateBandwidthLimits(JqhObjectData& jqh, uint32_t previousMemoryClock);

// Whether a memory clock can feed `mode`, or the running modes when that is null.
bool JqhCheckPowerLevelBandwidth(const JqhObjectData& jqh, uint32_t memoryClock, const VoxModeRecord* mode,
                                 const ControllerTiming* timing);

// Both leave `need` alone for a mode without a size or a timing.
void JqhGetModeBandwidthLimit(const JqhObjectData& jqh, const VoxModeRecord& mode, const ControllerTiming* timing,
                              FixedPoint& need);
void JqhGetModeBandwidthLimit2(const JqhObjectData& jqh, const VoxModeRecord& mode, const ControllerTiming* timing,
                               FixedPoint& need);

void JqhGetModeBandwidth(const JqhObjectData& jqh, const VoxModeRecord& mode, FixedPoint& need);
void JqhGetBandwidthUsage(const JqhObjectData& jqh, const VoxModeRecord& mode, FixedPoint& usage);
bool JqhGetBandwidthTiming(const JqhObjectData& jqh, uint32_t controller, const VoxModeRecord* mode,
                           ControllerTiming& timing);

void JqhProgramDisplayPriority(const JqhObjectData& jqh, uint32_t pixelClock, uint32_t bitsPerPixel);
void JqhProgramDisplayPriorityDual(const JqhObjectData& jqh);
// Whichever of the two suits the chip, for the modes that are running.
void JqhProgramDisplayFifo(const JqhObjectData& jqh);

// Classes 2 and 3 scan out of memory in larger tiles, which takes more time to open.
constexpr bool IsDemandingPriorityClass(uint32_t priorityClass) { return priorityClass >= 2; }

}  // namespace zrv::mini
