// Interrupt levels, deferred calls and timers. The machine behaves as if it had one processor: only one thread at a
// time runs at or above DISPATCH_LEVEL. Interrupts arrive on whichever thread next waits or lowers its level.
#pragma once

#include <ntddk.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "platform/adapter/adapter.h"
#include "platform/machine/clock.h"

namespace sim {

inline constexpr KIRQL kDeviceLevel = 9;

class Processor {
 public:
  Processor(const Clock& clock, const Adapter& adapter) : clock_(clock), adapter_(adapter) {}

  static KIRQL CurrentLevel();
  // Never lowers the level. Answers the one to go back to.
  KIRQL Raise(KIRQL level);
  // Delivers whatever the lower level lets through.
  void Lower(KIRQL level);
  void DeliverPending() { Lower(Raise(DISPATCH_LEVEL)); }

  // Runs at kDeviceLevel while the adapter holds its interrupt line. Empty disconnects.
  void ConnectInterrupt(std::function<void()> handler);
  void EnableInterrupt(bool enabled);

  bool QueueDpc(KDPC& dpc, void* argument1, void* argument2);
  bool RemoveDpc(KDPC& dpc);
  // Both answer whether the timer was armed.
  bool SetTimer(KTIMER& timer, Duration due, KDPC* dpc);
  bool CancelTimer(KTIMER& timer);
  bool IsArmed(KTIMER& timer);

  // Forgets the handler, the timers and the queued calls, whose code is about to be unloaded.
  void Halt();

 private:
  struct QueuedDpc {
    KDPC* dpc;
    void* argument1;
    void* argument2;
  };
  struct ArmedTimer {
    Duration due;
    KDPC* dpc;
  };

  void ServeInterrupt();
  void ExpireTimers();
  void RunDpcs();

  const Clock& clock_;
  const Adapter& adapter_;
  // Held by the thread that runs at or above DISPATCH_LEVEL; it guards everything below.
  std::mutex raised_;
  std::function<void()> interruptHandler_;
  bool interruptEnabled_ = true;
  std::deque<QueuedDpc> dpcs_;
  std::map<KTIMER*, ArmedTimer> timers_;
};

// Keeps the calling thread at or above a level for as long as it lives.
class RaisedLevel {
 public:
  RaisedLevel(Processor& processor, KIRQL level) : processor_(processor), previous_(processor.Raise(level)) {}
  RaisedLevel(const RaisedLevel&) = delete;
  RaisedLevel& operator=(const RaisedLevel&) = delete;
  ~RaisedLevel() { processor_.Lower(previous_); }

 private:
  Processor& processor_;
  KIRQL previous_;
};

}  // namespace sim
