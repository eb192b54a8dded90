// Makes platform services fail on request. Each service that can fail asks here before it does its work.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>

namespace sim {

enum class Service {
  kKernelAllocation,  // Pool, common buffers, AGP pages, the graphics engine's memory.
  kKernelMapping,
  kUserAllocation,  // Heap and virtual memory, and loading a module into a process.
  kUserObject,      // Events, mutexes, sections, window hooks.
  kRegistryWrite,
  kIoControl,
  kEscape,
  kFileWrite,  // Copies of files that may be stored compressed.
};

class FaultInjector {
 public:
  static constexpr uint64_t kForever = std::numeric_limits<uint64_t>::max();

  // Lets `successes` more calls through, then fails the next `failures`.
  void Fail(Service service, uint64_t successes = 0, uint64_t failures = 1);
  // Returns how many calls have failed since Fail: a sweep over `successes` is complete when that is 0.
  uint64_t Heal(Service service);
  // How many calls have asked since Fail, failed or not. Fail(service, kForever, 0) only counts them.
  uint64_t Calls(Service service);

  [[nodiscard]] bool ShouldFail(Service service);

 private:
  struct Plan {
    uint64_t successes;
    uint64_t failures;
    uint64_t failed = 0;
    uint64_t calls = 0;
  };

  std::mutex mutex_;
  std::map<Service, Plan> plans_;
  // How many plans there are, so that a call asks the map only while some service has one.
  std::atomic<size_t> planCount_ = 0;
};

}  // namespace sim
