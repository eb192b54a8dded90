// The two clocks of a TV picture. It stands still only if a controller frame takes exactly as long as a TV field, so
// the controller's dividers are searched together with small changes of its totals.
#pragma once

#include <cstdint>
#include <optional>

#include "kernel/miniport/outputs/tv/standards.h"

namespace zrv::mini {

struct TvObjectData;

// Frequencies are in Hz. VCO = crystal x multiplier x feedback / reference; output = VCO / post.
struct TvPllSearch {
  uint32_t crystal = 0;
  uint32_t target = 0;
  uint32_t minCompare;
  uint32_t vcoMin;
  uint32_t vcoMax;
  uint32_t vcoPreferred;
  uint32_t multiplier = 1;
  uint32_t fixedPost = 0;
  uint32_t maxPost;
  bool neverAbove = false;
  bool restricted = false;  // To the dividers that a controller's own PLL has.
};

struct TvPllResult {
  uint32_t feedback = 0;
  uint32_t reference = 0;
  uint32_t post = 0;
  int32_t error = 0;
};

struct TvControllerClock {
  TvPllResult pll;
  uint32_t multiplier = 1;
  bool doubled = false;  // The VCO runs twice as fast to stay in its range, and is divided once more.
  TvModeTotals totals;

  uint32_t FullPost() const { return doubled ? 2 * pll.post : pll.post; }
};

// Each gives nothing when no dividers come within a megahertz.
std::optional<TvPllResult> TvSearchPll(const TvPllSearch& search);
std::optional<TvPllResult> TvSearchEncoderClock(const TvObjectData& tv);
std::optional<TvControllerClock> TvSearchCrtcClock(const TvObjectData& tv, const TvPllResult& encoder);

}  // namespace zrv::mini
