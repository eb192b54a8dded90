// The user's adjustments of the TV picture.
#pragma once

#include "kernel/miniport/outputs/tv/tv_object.h"

namespace zrv::mini {

void TvSetDefaultAdjustments(TvObjectData& tv);
void TvInstallAdjustments(DisplayObjectInterface& table);

enum class TvGeometry { kVerticalPosition, kHorizontalPosition, kVerticalSize, kHorizontalSize };

void TvAdjustGeometry(TvObjectData& tv, TvGeometry operation, int32_t value);
void TvSetPosition(TvObjectData& tv, int32_t horizontal, int32_t vertical);
bool TvSetSize(TvObjectData& tv, int32_t horizontal, int32_t vertical);
// Loads the timing set anew, with the position and size that the user has chosen.
void TvRestoreGeometry(TvObjectData& tv);

void TvSetOverscan(TvObjectData& tv, bool on);
// Shows the mode line for line and without a flicker filter, as video needs.
void TvSetNoFilter(TvObjectData& tv, bool on);

}  // namespace zrv::mini
