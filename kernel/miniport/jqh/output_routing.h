// Connects a controller to its outputs during a mode set, directly or through the panel scaler.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/controller_data.h"

namespace zrv::mini {

// Undoes the routing that the video BIOS uses for its own modes.
void JqhClearBiosRouting(const JqhObjectData& jqh);

void JqhRouteDigitalOutput(const JqhObjectData& jqh, uint32_t controller, uint32_t displayVector);

// Routes every display of the controller's vector. The controller's state must already describe the new mode.
void JqhRouteOutputs(const JqhObjectData& jqh, uint32_t controller, const DisplayTimingRecords* displays);

// Only the first controller has the scaler.
void JqhSetPanelScaler(const JqhObjectData& jqh, bool on, const CrtcRegisterTiming& timing, uint32_t panelWidth);

}  // namespace zrv::mini
