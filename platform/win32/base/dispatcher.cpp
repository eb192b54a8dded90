/*
 * Puts threads to sleep until a condition holds or their virtual time-out is due. Wait registers
 * the caller in the shared list, Block sleeps on the one condition variable, and IsNextToTimeOut
 * lets a sleeper give up early. Time that is still left then passes on the machine's clock.
 */
#include "platform/win32/base/dispatcher.h"

#include <algorithm>
#include <thread>

#include "platform/machine/machine.h"

namespace sim {

void Pause(Duration duration) {
  if (Machine* machine = Machine::CurrentIfAny()) machine->PassTime(duration);
  std::this_thread::yield();
}

bool Dispatcher::Wait(Lock& lock, Duration timeout, const Condition& ready) {
  if (ready()) return true;

  const Clock& clock = Machine::Current().clock();
  const bool timed = timeout < kUntilStalled;
  const Duration deadline = timed ? clock.Now() + timeout : timeout;
  const auto waiter = waiters_.insert(waiters_.end(), {deadline, ready, Thread::Current() != nullptr});
  // One more blocked thread may complete the count that lets another waiter time out, so the
  // others must look again.
  WakeWaiters();
  Block(lock, *waiter, timeout);
  waiters_.erase(waiter);
  WakeWaiters();

  if (timed && !ready()) {
    lock.unlock();
    Pause(std::max(deadline - clock.Now(), Duration::zero()));
    lock.lock();
  }
  return ready();
}

void Dispatcher::Block(Lock& lock, const Waiter& waiter, Duration timeout) {
  const auto over = [&] { return waiter.ready() || IsNextToTimeOut(waiter); };
  if (timeout < kUntilStalled) {
    changed_.wait_for(lock, timeout, over);
  } else {
    changed_.wait(lock, over);
  }
}

bool Dispatcher::IsNextToTimeOut(const Waiter& waiter) const {
  if (waiter.deadline == kForever) return false;
  const auto isBlocked = [](const Waiter& each) { return each.inProcess && !each.ready(); };
  // Equal deadlines go to the waiter that registered first, because min_element gives the first
  // minimum.
  return std::ranges::count_if(waiters_, isBlocked) == threads_ &&
         &*std::ranges::min_element(waiters_, {}, &Waiter::deadline) == &waiter;
}

void Dispatcher::OnThreadStart() {
  const Lock lock = Acquire();
  ++threads_;
}

void Dispatcher::OnThreadEnd() {
  const Lock lock = Acquire();
  --threads_;
  WakeWaiters();
}

}  // namespace sim
