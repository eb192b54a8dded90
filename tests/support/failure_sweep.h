// Fails each call of one service in turn while a scenario runs, each time on a fresh machine.
//
// A scenario is a class built on the machine before any failure is planned (its constructor does the setting up that
// is not under test), with
//   bool Run();   // What is under test. False when it reported a failure to its caller; it checks that itself.
//   bool Again(); // What a caller would try next on the same machine once the failure has passed: Run by default.
// and a destructor that gives back what it still holds. After each attempt the machine shuts down, and any fault or
// leak that it reports fails the test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/machine/machine.h"

namespace zrv::test {

struct SweepPlan {
  sim::Service service = sim::Service::kKernelAllocation;
  // At most this many machines get a failure; with more calls than that, every k-th call fails, k chosen to fit.
  uint64_t budget = 400;
  // A sweep split into parts, each a test of its own that runs beside the others: part p fails the p-th share of the
  // calls that the whole sweep fails, and the last part also any beyond the calls of a run without failures.
  uint32_t part = 0;
  uint32_t parts = 1;
};

struct SweepResult {
  uint64_t calls = 0;     // Calls of the service in a run without failures.
  uint64_t stride = 1;    // Every stride-th of them was failed.
  uint64_t attempts = 0;  // Runs with a failure.
  uint64_t refused = 0;   // Of those, how many reported the failure rather than absorbing it.
  double seconds = 0;
};

const char* NameOf(sim::Service service);

template <typename S>
concept Retryable = requires(S scenario) {
  { scenario.Again() } -> std::same_as<bool>;
};

namespace sweep_detail {

template <typename S>
bool Again(S& scenario) {
  if constexpr (Retryable<S>) {
    return scenario.Again();
  } else {
    return scenario.Run();
  }
}

// One run: true when the planned failure was used. `calls` gets how many calls the service saw.
template <typename S>
bool Attempt(const sim::MachineConfig& config, sim::Service service, uint64_t successes, uint64_t& calls,
             SweepResult& result) {
  bool injected = false;
  {
    sim::Machine machine(config);
    {
      S scenario(machine);
      machine.faults().Fail(service, successes, successes == sim::FaultInjector::kForever ? 0 : 1);
      const bool done = scenario.Run();
      calls = machine.faults().Calls(service);
      injected = machine.faults().Heal(service) != 0;
      if (!injected) {
        EXPECT_TRUE(done) << "without a failure";
      } else {
        if (!done) ++result.refused;
        EXPECT_TRUE(Again(scenario)) << "the next attempt after the failure";
      }
    }
    EXPECT_THAT(machine.ShutDown(), ::testing::IsEmpty());
  }
  return injected;
}

}  // namespace sweep_detail

// Fails the first call of the plan's service, then (on a fresh machine) the next, and so on until a run has no call
// left to fail; or, for a part of a sweep, the calls of that part.
template <typename S>
SweepResult SweepFailures(const sim::MachineConfig& config, const SweepPlan& plan) {
  const auto start = std::chrono::steady_clock::now();
  SweepResult result;
  sweep_detail::Attempt<S>(config, plan.service, sim::FaultInjector::kForever, result.calls, result);
  result.stride = result.calls <= plan.budget ? 1 : (result.calls + plan.budget - 1) / plan.budget;
  // The n-th run fails the call after n * stride successes; a run without failures has `runs` such calls to fail.
  const uint64_t runs = (result.calls + result.stride - 1) / result.stride;
  const uint64_t first = runs * plan.part / plan.parts;
  const bool last = plan.part + 1 == plan.parts;
  const uint64_t end = last ? UINT64_MAX : runs * (plan.part + 1) / plan.parts;
  for (uint64_t run = first; run < end; ++run) {
    const uint64_t successes = run * result.stride;
    SCOPED_TRACE(std::string(NameOf(plan.service)) + " failed after " + std::to_string(successes) + " calls");
    uint64_t calls = 0;
    const bool injected = sweep_detail::Attempt<S>(config, plan.service, successes, calls, result);
    if (::testing::Test::HasFailure()) break;
    if (!injected) break;
    ++result.attempts;
    // A scenario that never stops asking would never end the sweep.
    if (run + 1 > 4 * plan.budget + 8) {
      ADD_FAILURE() << "the calls do not come to an end";
      break;
    }
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("[ sweep    ] %s, part %u of %u: %llu calls, every %llu failed: %llu runs, %llu refused, %.1f s\n",
              NameOf(plan.service), plan.part + 1, plan.parts, static_cast<unsigned long long>(result.calls),
              static_cast<unsigned long long>(result.stride), static_cast<unsigned long long>(result.attempts),
              static_cast<unsigned long long>(result.refused), result.seconds);
  return result;
}

}  // namespace zrv::test
