// The Ebbtide power levels of mobile chips: pairs of clocks with a voltage and, perhaps, a lower panel refresh rate.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/miniport/jqh/chip_clocks.h"
#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

void JqhBuildPowerLevels(JqhObjectData& jqh);
// For a chip without levels whose power-save features must still be switched off and on.
void JqhBuildSinglePowerLevel(JqhObjectData& jqh);

// False, with the clocks as they were, when the chip cannot run at that level.
bool JqhApplyPowerLevel(JqhObjectData& jqh, uint32_t level, ClockChange how);
void JqhApplyDefaultClocks(JqhObjectData& jqh);
// A mode set is the moment for the clock changes that have been asked for since the last one.
void JqhApplyPendingClocks(JqhObjectData& jqh);

// Returns whether the level slowed the panel's timing, which was for `refresh`.
bool JqhScaleToLevelRefresh(const JqhObjectData& jqh, uint32_t level, uint32_t refresh, CrtcRegisterTiming& timing);

bool JqhGetPowerLevels(const JqhObjectData& jqh, uint32_t& current, uint32_t& count,
                       std::span<PowerLevelRecord> levels);
PowerLevelResult JqhSetPowerLevel(JqhObjectData& jqh, uint32_t level);
PowerLevelResult JqhPreparePowerLevel(const JqhObjectData& jqh, uint32_t level, uint32_t displayVector,
                                      ControllerTiming* timing, const VoxModeRecord* mode);

bool JqhSetEvent(JqhObjectData& jqh, uint32_t controller, ControllerEvent event, uint32_t value);

}  // namespace zrv::mini
