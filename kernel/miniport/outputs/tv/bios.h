// What the TV library learns from the video BIOS, and what it tells it.
#pragma once

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

// The supported standards and the encoder's crystal. False when the BIOS has no usable TV block.
[[nodiscard]] bool TvReadBiosStandards(TvObjectData& tv, const BiosReader& header);
void TvReadBiosConnectors(TvObjectData& tv, const BiosReader& header);
// In kHz; 0 when the BIOS does not say what the clock is made from.
uint32_t TvMeasureEngineClock(const TvObjectData& tv, const BiosReader& header);

// The standard in the BIOS's scratch registers, where NTSC-J and SCART PAL have codes of their own.
TvStandard TvReadCurrentStandard(const TvObjectData& tv);
void TvWriteStandardCode(const TvObjectData& tv, TvStandard standard);

void TvSetBiosStandardCode(const TvObjectData& tv, uint8_t code);
uint8_t TvStandardToBiosCode(const TvObjectData& tv, TvStandardMask mask);

}  // namespace zrv::mini
