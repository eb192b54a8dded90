// Fails each call of one service in turn while a scenario runs: a first run counts the calls, and each later run fails
// the next one, until a run has no call left to fail.
//
// A scenario is a class built on the machine before any failure is planned (its constructor does the setting up that
// is not under test), with
//   bool Run();   // What is under test. False when it reported a failure to its caller; it checks that itself.
//   bool Again(); // What a caller would try next on the same machine once the failure has passed: Run by default.
// and a destructor that gives back what it still holds. After each attempt the scenario goes and the machine shuts
// down, and any fault or leak that it reports fails the test.
//
// The machine is booted and the scenario built once; each attempt runs in a child process forked from that state, so
// that an attempt costs only what it tests. A scenario that has started host threads of its own by then cannot be
// forked, and gets a fresh machine for each attempt instead.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine/machine.h"

namespace zrv::test {

struct SweepPlan {
  sim::Service service = sim::Service::kKernelAllocation;
  // A sweep split into parts, each a test of its own that runs beside the others: part p fails the p-th share of the
  // calls of a run without failures, and the last part also any beyond them.
  uint32_t part = 0;
  uint32_t parts = 1;
};

struct SweepResult {
  uint64_t calls = 0;     // Calls of the service in a run without failures.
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

// What one attempt found.
struct Outcome {
  bool injected = false;
  bool refused = false;
  uint64_t calls = 0;
};

// One attempt on a machine whose scenario is built; the scenario goes and the machine shuts down after it.
template <typename S>
Outcome Attempt(sim::Machine& machine, std::optional<S>& scenario, sim::Service service, uint64_t successes) {
  Outcome outcome;
  const bool counting = successes == sim::FaultInjector::kForever;
  machine.faults().Fail(service, successes, counting ? 0 : 1);
  const bool done = scenario->Run();
  outcome.calls = machine.faults().Calls(service);
  outcome.injected = machine.faults().Heal(service) != 0;
  if (!outcome.injected) {
    EXPECT_TRUE(done) << "without a failure";
  } else {
    outcome.refused = !done;
    EXPECT_TRUE(Again(*scenario)) << "the next attempt after the failure";
  }
  scenario.reset();
  EXPECT_THAT(machine.ShutDown(), ::testing::IsEmpty());
  return outcome;
}

// True when the calling host thread is the process's only one, so that a child forked from it has all of it.
bool SingleThreaded();

// Runs `body` in a child process and reports there what the child's checks found, as failures of the calling test.
// `body` fills `outcome`; false (with a failure reported) when the child did not come back.
bool InChild(const std::function<void(Outcome&)>& body, Outcome& outcome);

template <typename S>
class Sweeper {
 public:
  Sweeper(const sim::MachineConfig& config, sim::Service service) : config_(config), service_(service) {
    machine_.emplace(config_);
    scenario_.emplace(*machine_);
    forking_ = SingleThreaded();
  }

  ~Sweeper() {
    if (!forking_ || !machine_) return;
    // The machine that every attempt was forked from ran nothing under test: it gives back all that it was given.
    scenario_.reset();
    EXPECT_THAT(machine_->ShutDown(), ::testing::IsEmpty()) << "the machine that the attempts were forked from";
  }

  Outcome Attempt(uint64_t successes) {
    Outcome outcome;
    if (forking_) {
      InChild([&](Outcome& out) { out = sweep_detail::Attempt<S>(*machine_, scenario_, service_, successes); },
              outcome);
      return outcome;
    }
    if (!machine_) {
      machine_.emplace(config_);
      scenario_.emplace(*machine_);
    }
    outcome = sweep_detail::Attempt<S>(*machine_, scenario_, service_, successes);
    machine_.reset();
    return outcome;
  }

 private:
  sim::MachineConfig config_;
  sim::Service service_;
  std::optional<sim::Machine> machine_;
  std::optional<S> scenario_;
  bool forking_ = false;
};

void Report(const SweepPlan& plan, const SweepResult& result);

}  // namespace sweep_detail

// Fails the first call of the plan's service, then the next, and so on until a run has no call left to fail; or, for
// a part of a sweep, the calls of that part.
template <typename S>
SweepResult SweepFailures(const sim::MachineConfig& config, const SweepPlan& plan) {
  const auto start = std::chrono::steady_clock::now();
  SweepResult result;
  {
    sweep_detail::Sweeper<S> sweeper(config, plan.service);
    result.calls = sweeper.Attempt(sim::FaultInjector::kForever).calls;
    // A sweep of a service that the scenario never calls would pass without testing anything.
    EXPECT_GT(result.calls, 0u) << NameOf(plan.service) << " is never called";
    const uint64_t first = result.calls * plan.part / plan.parts;
    const bool last = plan.part + 1 == plan.parts;
    const uint64_t end = last ? UINT64_MAX : result.calls * (plan.part + 1) / plan.parts;
    for (uint64_t successes = first; successes < end && !::testing::Test::HasFailure(); ++successes) {
      SCOPED_TRACE(std::string(NameOf(plan.service)) + " failed after " + std::to_string(successes) + " calls");
      const sweep_detail::Outcome outcome = sweeper.Attempt(successes);
      if (::testing::Test::HasFailure() || !outcome.injected) break;
      ++result.attempts;
      if (outcome.refused) ++result.refused;
      // A scenario that never stops asking would never end the sweep.
      if (successes > 2 * result.calls + 64) {
        ADD_FAILURE() << "the calls do not come to an end";
        break;
      }
    }
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  sweep_detail::Report(plan, result);
  return result;
}

}  // namespace zrv::test
