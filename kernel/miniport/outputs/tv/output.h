// Finding a TV, switching the output on and off, and describing the encoder to a diagnostic tool.
#pragma once

#include <cstddef>
#include <span>

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

bool TvDetect(TvObjectData& tv);
// The record's kind is the TvInput that was found, while the output is on.
void TvGetConnector(TvObjectData& tv, ConnectorRecord& connector);

void TvEnableOutput(TvObjectData& tv, uint32_t controller);
void TvDisableOutput(TvObjectData& tv, uint32_t controller);
void TvInitializeHardware(TvObjectData& tv);
void TvSetPowerState(TvObjectData& tv, uint32_t state);
void TvBlank(TvObjectData& tv, uint32_t controller, bool blank);

// Family 39 flashes the screen unless its DAC is switched during the retrace.
void TvWaitForRetrace(const TvObjectData& tv);

tv::PowerPin TvPowerPin(const TvObjectData& tv);
void TvSwitchPowerBlock(const TvObjectData& tv, bool on);

uint32_t TvDumpRegisters(TvObjectData& tv, std::span<const std::byte> request, std::span<std::byte> reply);

}  // namespace zrv::mini
