// Where real threads wait in virtual time. Its lock guards everything that a thread can wait for.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>

#include "platform/machine/clock.h"

namespace sim {

inline constexpr Duration kForever = Duration::max();
// Ends a wait, at no cost in time, once nothing else on the machine can happen.
inline constexpr Duration kUntilStalled = kForever - Duration(1);

inline Duration TimeoutOf(DWORD milliseconds) {
  return milliseconds == INFINITE ? kForever : std::chrono::milliseconds(milliseconds);
}

// Lets time pass, and other threads run. Without a machine there is only the latter.
void Pause(Duration duration);

class Dispatcher {
 public:
  using Lock = std::unique_lock<std::mutex>;
  using Condition = std::function<bool()>;

  [[nodiscard]] Lock Acquire() { return Lock(mutex_); }

  // Follows every change that may end a wait.
  void WakeWaiters() { changed_.notify_all(); }

  // Answers whether `ready` came true; any thread may evaluate it, with the lock held.
  //
  // When every thread waits, the earliest time-out elapses at once. While some thread still runs it may yet end the
  // wait, so it gets as long as the time-out in the host's time.
  bool Wait(Lock& lock, Duration timeout, const Condition& ready);

  void OnThreadStart();
  void OnThreadEnd();

 private:
  struct Waiter {
    Duration deadline;
    const Condition& ready;
    bool inProcess;
  };

  void Block(Lock& lock, const Waiter& waiter, Duration timeout);
  bool IsNextToTimeOut(const Waiter& waiter) const;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::list<Waiter> waiters_;
  ptrdiff_t threads_ = 0;
};

}  // namespace sim
