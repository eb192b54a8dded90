// Waiting for the chip. Every wait has an end, so a chip that never answers costs time but cannot hang the system.
#pragma once

#include <concepts>
#include <cstdint>

namespace zrv::mini {

struct PollLimit {
  uint32_t stepMicroseconds;
  uint32_t steps;
};

// For things that take a few clocks, and for things that may take several frames.
inline constexpr PollLimit kBriefWait{.stepMicroseconds = 1, .steps = 10'000};
inline constexpr PollLimit kFrameWait{.stepMicroseconds = 100, .steps = 2'000};

// Busy-waits through the port driver, which allows at most 100 microseconds at a time.
void Stall(uint32_t microseconds);

// Tests `done` at once and after each stall. False when the limit ran out first.
template <std::predicate Done, std::invocable<uint32_t> StallFunction>
[[nodiscard]] bool PollUntil(Done done, PollLimit limit, StallFunction stall) {
  for (uint32_t step = 0; !done(); ++step) {
    if (step == limit.steps) return false;
    stall(limit.stepMicroseconds);
  }
  return true;
}

template <std::predicate Done>
[[nodiscard]] bool PollUntil(Done done, PollLimit limit = kFrameWait) {
  return PollUntil(done, limit, Stall);
}

}  // namespace zrv::mini
