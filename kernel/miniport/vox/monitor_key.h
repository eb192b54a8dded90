// What the user said of the monitor on a display: the model that the monitor page installed into the display's
// monitor key below the device key (its INF's largest size and its line and frame rates), whether the monitor is
// detected or chosen by hand, or whether its limits are off; and the limits that the page set for the display.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "kernel/miniport/vox/instance.h"

namespace zrv::mini {

// A range in thousandths of its unit; 0 at either end is no limit there.
struct RateRange {
  uint32_t low;
  uint32_t high;
};

// "31.0-80.0,55.0-75.0,+,+": the line rates in kHz, the frame rates in Hz and the two sync polarities.
struct ModeRanges {
  RateRange horizontal;
  RateRange vertical;
};
std::optional<ModeRanges> VoxParseModeRanges(std::string_view text);

// "1280,1024".
std::optional<ModeLimit> VoxParseMaxResolution(std::string_view text);

// Reads the display's monitor key again into its record. True when what it says changed.
bool VoxReadMonitorKey(VoxInstance& vox, VoxDisplayRecord& display);

// False for a mode outside the limits that the user set, those of the monitor model chosen by hand, or, for a
// detected monitor, those of its EDID.
bool VoxMonitorAllowsMode(VoxInstance& vox, const VoxDisplayRecord& display, const VoxModeRecord& mode);

}  // namespace zrv::mini
