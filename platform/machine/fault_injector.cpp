/*
 * Decides call by call whether a service fails, from one plan per service. The mutex guards the
 * plans, and planCount_ repeats their number so that ShouldFail can return without locking when
 * there are none.
 */
#include "platform/machine/fault_injector.h"

namespace sim {

void FaultInjector::Fail(Service service, uint64_t successes, uint64_t failures) {
  std::lock_guard lock(mutex_);
  // This replaces any earlier plan and restarts both of its counts at 0.
  plans_[service] = {successes, failures};
  planCount_.store(plans_.size(), std::memory_order_release);
}

uint64_t FaultInjector::Heal(Service service) {
  std::lock_guard lock(mutex_);
  const auto plan = plans_.extract(service);
  planCount_.store(plans_.size(), std::memory_order_release);
  return plan ? plan.mapped().failed : 0;
}

uint64_t FaultInjector::Calls(Service service) {
  std::lock_guard lock(mutex_);
  const auto found = plans_.find(service);
  return found == plans_.end() ? 0 : found->second.calls;
}

bool FaultInjector::ShouldFail(Service service) {
  if (planCount_.load(std::memory_order_acquire) == 0) return false;
  std::lock_guard lock(mutex_);
  const auto found = plans_.find(service);
  if (found == plans_.end()) return false;

  Plan& plan = found->second;
  ++plan.calls;
  // Successes are used up before failures: after Fail(service, 2, 1) calls 1 and 2 pass, call 3
  // fails and call 4 passes.
  if (plan.successes > 0) {
    --plan.successes;
    return false;
  }
  if (plan.failed == plan.failures) return false;
  ++plan.failed;
  return true;
}

}  // namespace sim
