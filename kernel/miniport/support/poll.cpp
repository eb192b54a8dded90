/*
 * Splits a wait into stalls of at most 100 microseconds, so 250 becomes 100, 100 and 50.
 */
#include "kernel/miniport/support/poll.h"

#include <video.h>

#include <algorithm>

namespace zrv::mini {

void Stall(uint32_t microseconds) {
  constexpr uint32_t kLongestStall = 100;
  while (microseconds != 0) {
    const uint32_t step = std::min(microseconds, kLongestStall);
    VideoPortStallExecution(step);
    microseconds -= step;
  }
}

}  // namespace zrv::mini
