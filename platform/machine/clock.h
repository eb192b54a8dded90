// The machine's virtual time. It moves only when something waits, so runs are fast and repeat exactly.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace sim {

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  // The time since the machine was switched on.
  Duration Now() const { return Duration(now_.load(std::memory_order_relaxed)); }

  void Advance(Duration duration);

 private:
  std::atomic<int64_t> now_ = 0;
};

}  // namespace sim
