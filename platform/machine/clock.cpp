/*
 * Adds waits to the virtual time atomically, counting negative ones as zero.
 */
#include "platform/machine/clock.h"

#include <algorithm>

namespace sim {

void Clock::Advance(Duration duration) {
  now_.fetch_add(std::max(duration, Duration::zero()).count(), std::memory_order_relaxed);
}

}  // namespace sim
