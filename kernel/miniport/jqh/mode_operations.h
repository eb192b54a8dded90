// The controller object's operations on modes, timings and the scan-out position.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

// False, with the controller as it was, when no raster or no pixel clock can be found for the mode.
bool JqhSetMode(JqhObjectData& jqh, const VoxModeRecord* mode, uint32_t controller, uint32_t offset, uint32_t pitch,
                uint32_t displayVector, const DisplayTimingRecords* displays);
bool JqhSetModeBasic(JqhObjectData& jqh, const VoxModeRecord* mode, uint32_t controller, uint32_t offset,
                     uint32_t pitch, uint32_t displayVector);

// Always true: a request that cannot be met leaves the picture as it is.
bool JqhProgramTiming(JqhObjectData& jqh, uint32_t controller, DisplayTimingAdjust& adjust);

bool JqhGetStartupMode(JqhObjectData& jqh, ControllerStartupMode& mode, bool restart);
bool JqhIsModeSupported(JqhObjectData& jqh, const VoxModeRecord& mode);
bool JqhValidateMode(const JqhObjectData& jqh, const VoxModeRecord& mode, const DisplayTimingRecords* displays);
bool JqhGetModeTiming(const JqhObjectData& jqh, const VoxModeRecord& mode, ControllerTiming& timing);
void JqhGetCrtcTimings(const JqhObjectData& jqh, uint32_t controller, ControllerCrtcState& state);
void JqhSetPanelSize(JqhObjectData& jqh, uint32_t width, uint32_t height, uint32_t displayType);

void JqhGetDisplayStart(const JqhObjectData& jqh, uint32_t controller, ControllerDisplayStart& start);
void JqhGetDisplayOffsetRegisters(const JqhObjectData& jqh, uint32_t controller, uint32_t& x, uint32_t& y);
void JqhSetDisplayOffsetRegisters(const JqhObjectData& jqh, uint32_t controller, uint32_t x, uint32_t y);
void JqhSetOffsetControlBits(const JqhObjectData& jqh, uint32_t controller, uint32_t value);

void JqhGetReducedBlankingRange(const JqhObjectData& jqh, AdjustmentRange& range);
void JqhSetReducedBlanking(JqhObjectData& jqh, int32_t on);
void JqhGetCoherentModeRange(const JqhObjectData& jqh, AdjustmentRange& range);
void JqhSetCoherentMode(JqhObjectData& jqh, int32_t on);

}  // namespace zrv::mini
