/*
 * Keeps a level per thread and one mutex, held from the moment a thread reaches DISPATCH_LEVEL
 * until it drops below. The methods that change the handler, the queue or the timers do so under a
 * RaisedLevel. When that ends, Lower delivers what has become due: first the interrupt, then
 * expired timers, then queued calls.
 */
#include "platform/kernel/processor.h"

#include <algorithm>
#include <utility>

namespace sim {
namespace {

thread_local KIRQL currentLevel = PASSIVE_LEVEL;

}  // namespace

KIRQL Processor::CurrentLevel() { return currentLevel; }

KIRQL Processor::Raise(KIRQL level) {
  // Only the step across DISPATCH_LEVEL locks. Going on from there to kDeviceLevel must not,
  // because the thread owns the mutex already and it is not recursive.
  if (currentLevel < DISPATCH_LEVEL && level >= DISPATCH_LEVEL) raised_.lock();
  return std::exchange(currentLevel, std::max(currentLevel, level));
}

void Processor::Lower(KIRQL level) {
  if (currentLevel < DISPATCH_LEVEL || level >= kDeviceLevel) return;
  // The interrupt comes first, so that calls queued by its handler run in the same pass.
  ServeInterrupt();
  currentLevel = DISPATCH_LEVEL;
  if (level >= DISPATCH_LEVEL) return;
  ExpireTimers();
  RunDpcs();
  currentLevel = level;
  raised_.unlock();
}

void Processor::ServeInterrupt() {
  if (!interruptHandler_ || !interruptEnabled_ || !adapter_.IsInterrupting()) return;
  currentLevel = kDeviceLevel;
  interruptHandler_();
}

void Processor::ExpireTimers() {
  // The map is ordered by timer address, so expired calls are sorted by due time here. They are
  // queued only after the erase, because QueueDpc can let in an interrupt whose handler changes
  // timers_.
  std::multimap<Duration, KDPC*> expired;
  std::erase_if(timers_, [&](const auto& entry) {
    if (entry.second.due > clock_.Now()) return false;
    if (entry.second.dpc != nullptr) expired.emplace(entry.second.due, entry.second.dpc);
    return true;
  });
  for (const auto& [due, dpc] : expired) QueueDpc(*dpc, nullptr, nullptr);
}

void Processor::RunDpcs() {
  while (!dpcs_.empty()) {
    // Copied and removed before the call, so that the routine can queue its own KDPC again;
    // QueueDpc refuses one that is still queued.
    const QueuedDpc call = dpcs_.front();
    dpcs_.pop_front();
    call.dpc->DeferredRoutine(call.dpc, call.dpc->DeferredContext, call.argument1, call.argument2);
  }
}

void Processor::ConnectInterrupt(std::function<void()> handler) {
  const RaisedLevel raised(*this, kDeviceLevel);
  interruptHandler_ = std::move(handler);
  interruptEnabled_ = true;
}

void Processor::EnableInterrupt(bool enabled) {
  const RaisedLevel raised(*this, kDeviceLevel);
  interruptEnabled_ = enabled;
}

bool Processor::QueueDpc(KDPC& dpc, void* argument1, void* argument2) {
  const RaisedLevel raised(*this, DISPATCH_LEVEL);
  if (std::ranges::find(dpcs_, &dpc, &QueuedDpc::dpc) != dpcs_.end()) return false;
  dpcs_.push_back({&dpc, argument1, argument2});
  return true;
}

bool Processor::RemoveDpc(KDPC& dpc) {
  const RaisedLevel raised(*this, DISPATCH_LEVEL);
  return std::erase_if(dpcs_, [&](const QueuedDpc& call) { return call.dpc == &dpc; }) != 0;
}

bool Processor::SetTimer(KTIMER& timer, Duration due, KDPC* dpc) {
  const RaisedLevel raised(*this, DISPATCH_LEVEL);
  return !timers_.insert_or_assign(&timer, ArmedTimer{due, dpc}).second;
}

bool Processor::CancelTimer(KTIMER& timer) {
  const RaisedLevel raised(*this, DISPATCH_LEVEL);
  return timers_.erase(&timer) != 0;
}

bool Processor::IsArmed(KTIMER& timer) {
  const RaisedLevel raised(*this, DISPATCH_LEVEL);
  return timers_.contains(&timer);
}

void Processor::Halt() {
  const RaisedLevel raised(*this, kDeviceLevel);
  interruptHandler_ = nullptr;
  dpcs_.clear();
  timers_.clear();
}

}  // namespace sim
