// Chooses the totals and the timing set for a mode. VOX brackets a mode set and the adjustments that follow it, and
// while that change is pending only the last step programs the encoder.
#pragma once

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

bool TvIsModeSupported(TvObjectData& tv, const VoxModeRecord& mode);

void TvPrepareModeChange(TvObjectData& tv);
bool TvSetMode(TvObjectData& tv, VoxModeRecord& mode, uint32_t controller, TimingAdjustProc adjust, void* context);
bool TvApplyPendingChange(TvObjectData& tv);

// Whether changes are to reach the encoder now.
bool TvIsLive(const TvObjectData& tv);
// True, too, when the encoder is not live.
bool TvReprogram(TvObjectData& tv);

// Takes a standard as it is asked for or found; NTSC-J and SCART PAL become a flag and a signal format.
void TvAdoptStandard(TvObjectData& tv, TvStandard standard);
// Takes the raster that the controller runs, as the video BIOS left it, for the mode state.
void TvReadCrtcTiming(TvObjectData& tv);
// Both copies, with the corrections for the mode.
void TvLoadTimingSet(TvObjectData& tv);
// False when the standard cannot show the mode. Totals stay as they are for a size that has none in the table.
bool TvLookupModeTotals(TvObjectData& tv);
// Whether the mode allows what one of a pair of abilities stands for, in the current standard.
bool TvModeAllows(const TvObjectData& tv, TvModeRow::Ability forNtsc, TvModeRow::Ability forPal);

}  // namespace zrv::mini
