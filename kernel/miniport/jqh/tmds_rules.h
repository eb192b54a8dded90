// Ways to bring a flat panel's pixel clock down to what a TMDS transmitter can carry.
#pragma once

#include <cstdint>

#include "kernel/miniport/jqh/display_types.h"

namespace zrv::mini {

struct LibraryServiceContext;

// In pixels or lines.
struct BlankingLimits {
  uint32_t frontPorch = 0;
  uint32_t backPorch = 0;
  uint32_t syncWidth = 0;
  uint32_t blank = 0;
};

struct TmdsLimitRecord {
  uint32_t maxClock = 0;
  BlankingLimits horizontal;
  BlankingLimits vertical;
  uint32_t minRefresh = 0;  // Tenths of a hertz
};

TmdsLimitRecord JqhReadInternalTmdsLimits(LibraryServiceContext& service);
TmdsLimitRecord JqhReadExternalTmdsLimits(LibraryServiceContext& service);

// All three need a timing with non-zero totals.

// Trims the blanking, at the same refresh rate, no further than the clock limit asks.
void JqhReduceBlanking(ControllerTiming& timing, const TmdsLimitRecord& limits);
// Lowers the refresh rate no further than the clock limit asks.
void JqhReduceRefresh(ControllerTiming& timing, const TmdsLimitRecord& limits);
// Goes straight to the least blanking and the lowest rate, whatever the clock.
void JqhUseMinimumTiming(ControllerTiming& timing, const TmdsLimitRecord& limits, bool reduceBlanking,
                         bool reduceRefresh);

}  // namespace zrv::mini
