#include "platform/machine/clock.h"

#include <algorithm>
#include <ctime>

namespace sim {

Duration HostThreadTime() {
  timespec time;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds(time.tv_sec) + Duration(time.tv_nsec);
}

void Clock::Advance(Duration duration) {
  now_.fetch_add(std::max(duration, Duration::zero()).count(), std::memory_order_relaxed);
}

}  // namespace sim
