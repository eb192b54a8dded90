/*
 * Carries messages between threads through one queue per thread, guarded by the dispatcher's lock.
 * Send runs the procedure directly for a window of the calling thread; for another it queues a
 * Delivery and waits until that thread serves it in Peek or in a Send of its own. Get alternates
 * between Peek, which serves what was sent and then takes what Next picks, and Wait. Window
 * procedures and hooks run with the lock released, because they call back into this class. A
 * thread needs OnThreadStart before it uses its queue, or OwnQueue throws.
 */
#include "platform/win32/user/messages.h"

#include "platform/win32/base/threads.h"

namespace sim {
namespace {

constexpr UINT kFirstRegisteredMessage = 0xC000;

Duration Now() { return Machine::Current().clock().Now(); }

}  // namespace

bool MessageFilter::Passes(const Message& message) const {
  // A range of 0 to 0 means every message, as in GetMessage.
  const bool inRange = (first == 0 && last == 0) || (message.id >= first && message.id <= last);
  return inRange && (window == nullptr || window == message.window);
}

Messages::Messages(Dispatcher& dispatcher, WindowManager& windows) : dispatcher_(dispatcher), windows_(windows) {
  // The system's thread has its queue from the start and does not depend on OnThreadStart.
  queues_[kSystemThreadId].thread = kSystemThreadId;
  queues_[kSystemThreadId].process = kSystemProcessId;
}

UINT Messages::Register(const std::string& name) {
  const auto lock = dispatcher_.Acquire();
  // The size is read before the insertion, so the first name gets 0xC000 and the second 0xC001. A
  // known name, in whatever case, keeps its number. This holds because names are never removed.
  return registered_.try_emplace(name, kFirstRegisteredMessage + registered_.size()).first->second;
}

Messages::Queue& Messages::OwnQueue() { return queues_.at(GetCurrentThreadId()); }

Messages::Queue* Messages::QueueOf(HWND handle) {
  const Window* window = windows_.Find(handle);
  // Null stands for two cases: there is no such window, or its thread has ended and taken the
  // queue with it.
  return window != nullptr ? FindIn(queues_, window->thread) : nullptr;
}

InputState& Messages::Input() {
  const auto lock = dispatcher_.Acquire();
  // The reference is used after the lock is gone. That works because only the owning thread
  // touches its input state, and a map's elements stay in place while other queues come and go.
  return OwnQueue().input;
}

bool Messages::IsLocal(HWND handle) {
  return windows_.With(handle, [this](const Window& window) {
    // While the window's thread has a queue, that thread alone is local. Once it has ended, every
    // thread of the window's process is.
    return queues_.contains(window.thread) ? window.thread == GetCurrentThreadId()
                                           : window.process == GetCurrentProcessId();
  });
}

LRESULT Messages::CallProcedure(const Message& message) {
  const auto procedure = windows_.With(message.window, [](Window& window) {
    // The stored address means something only in the process that owns the window, so a caller
    // from another process runs nothing and gets 0.
    return window.process == GetCurrentProcessId() ? reinterpret_cast<WNDPROC>(window.longs[GWLP_WNDPROC]) : nullptr;
  });
  return procedure != nullptr ? procedure(message.window, message.id, message.wParam, message.lParam) : 0;
}

LRESULT Messages::Deliver(const Message& message) {
  // The hook sees a copy, so what it changes there does not reach the window procedure.
  CWPSTRUCT call = {message.lParam, message.wParam, message.id, message.window};
  CallHook(WH_CALLWNDPROC, nullptr, HC_ACTION, 0, reinterpret_cast<LPARAM>(&call));
  return CallProcedure(message);
}

std::shared_ptr<Messages::Delivery> Messages::Enqueue(const Message& message) {
  Queue* queue = QueueOf(message.window);
  if (queue == nullptr) return nullptr;
  dispatcher_.WakeWaiters();
  return queue->sent.emplace_back(std::make_shared<Delivery>(Delivery{message}));
}

void Messages::ServeSent(Dispatcher::Lock& lock) {
  auto& sent = OwnQueue().sent;
  while (!sent.empty()) {
    const std::shared_ptr<Delivery> delivery = std::move(sent.front());
    // The delivery leaves the queue before it runs, because the procedure may itself send or peek
    // and so come back here, which would run it a second time. The shared pointer keeps it alive
    // even when the sender has given up waiting.
    sent.pop_front();
    lock.unlock();
    const LRESULT result = Deliver(delivery->message);
    lock.lock();
    delivery->result = result;
    delivery->done = true;
    dispatcher_.WakeWaiters();
  }
}

std::optional<LRESULT> Messages::Send(const Message& message, Duration timeout) {
  if (IsLocal(message.window)) return Deliver(message);

  auto lock = dispatcher_.Acquire();
  const std::shared_ptr<Delivery> delivery = Enqueue(message);
  if (!delivery) return std::nullopt;
  const Queue& own = OwnQueue();
  while (!delivery->done) {
    // A message that times out stays queued, and its window gets it late.
    if (!dispatcher_.Wait(lock, timeout, [&] { return delivery->done || !own.sent.empty(); })) {
      return Fail<std::optional<LRESULT>>(ERROR_TIMEOUT);
    }
    ServeSent(lock);
  }
  // The result is empty when the receiving thread ended before it answered, since OnThreadEnd
  // marks the delivery done without one.
  return delivery->result;
}

void Messages::Notify(const Message& message) {
  if (IsLocal(message.window)) {
    Deliver(message);
    return;
  }
  const auto lock = dispatcher_.Acquire();
  // Nobody keeps the returned pointer, so the queue alone holds the delivery until it has been
  // served.
  Enqueue(message);
}

bool Messages::Post(const Message& message) {
  const auto lock = dispatcher_.Acquire();
  // A message without a window goes to the caller's own queue.
  Queue* queue = message.window != nullptr ? QueueOf(message.window) : &OwnQueue();
  if (queue == nullptr) return Fail<bool>(ERROR_INVALID_WINDOW_HANDLE);
  queue->posted.push_back(message);
  dispatcher_.WakeWaiters();
  return true;
}

void Messages::PostQuit(int exitCode) {
  const auto lock = dispatcher_.Acquire();
  // The code is kept beside the queue, not in it, so messages already posted are still fetched
  // before WM_QUIT. A second call replaces the code.
  OwnQueue().exitCode = exitCode;
}

// Looks in a fixed order: posted messages, the quit code, windows to paint, due timers. With
// remove false nothing changes, so Wait can use it as a test. The caller must hold the lock.
std::optional<Message> Messages::Next(Queue& queue, const MessageFilter& filter, bool remove) {
  const auto posted = std::ranges::find_if(queue.posted, [&](const Message& each) { return filter.Passes(each); });
  if (posted != queue.posted.end()) {
    const Message message = *posted;
    if (remove) queue.posted.erase(posted);
    return message;
  }

  if (queue.exitCode) {
    // The filter is not asked, so a loop that fetches for one window or a narrow range still
    // learns that it must end.
    const Message quit = {nullptr, WM_QUIT, static_cast<WPARAM>(*queue.exitCode)};
    if (remove) queue.exitCode.reset();
    return quit;
  }

  for (const auto& [handle, window] : windows_.All()) {
    const Message paint = {handle, WM_PAINT};
    const bool wanted = window.needsPaint && !window.shape.visible.IsEmpty();
    // There is nothing to remove for WM_PAINT: it is made up from the window's state and returns
    // at each look until the window no longer needs painting.
    if (wanted && window.thread == queue.thread && filter.Passes(paint)) return paint;
  }

  for (Timer& timer : queue.timers) {
    if (timer.due > Now() || !filter.Passes(timer.message)) continue;
    // The next time counts from now, so missed beats are dropped. A timer with period 10 that was
    // due at 10 and is taken at 35 gives one message and is due again at 45.
    if (remove) timer.due = Now() + timer.period;
    return timer.message;
  }
  return std::nullopt;
}

Duration Messages::TimeToNextTimer(Queue& queue, const MessageFilter& filter) {
  // Without an idle handler there is no reason to notice a stall, so the wait has no end of its
  // own. A timer that passes the filter shortens either wait.
  Duration time = onIdle_ ? kUntilStalled : kForever;
  for (const Timer& timer : queue.timers) {
    if (filter.Passes(timer.message)) time = std::min(time, timer.due - Now());
  }
  return time;
}

std::optional<MSG> Messages::Peek(const MessageFilter& filter, bool remove) {
  auto lock = dispatcher_.Acquire();
  ServeSent(lock);
  Queue& queue = OwnQueue();
  // Messages and timers of windows that are gone are dropped before the search, or they would be
  // dispatched to handles that nothing answers for.
  const auto isStale = [this](const Message& each) { return each.window != nullptr && !windows_.Find(each.window); };
  std::erase_if(queue.posted, isStale);
  std::erase_if(queue.timers, [&](const Timer& timer) { return isStale(timer.message); });
  const std::optional<Message> next = Next(queue, filter, remove);
  // CallHook takes the lock itself, so it must be free by then.
  lock.unlock();
  if (!next) return std::nullopt;

  const auto time = static_cast<DWORD>(Now() / std::chrono::milliseconds(1));
  MSG message = {next->window, next->id, next->wParam, next->lParam, time, {}};
  // The hook gets the message by address and may change it; the caller receives the changed one.
  CallHook(WH_GETMESSAGE, nullptr, HC_ACTION, remove ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(&message));
  return message;
}

MSG Messages::Get(const MessageFilter& filter) {
  for (;;) {
    if (const std::optional<MSG> message = Peek(filter, true)) return *message;
    // Wait can also return because something was sent or the machine fell idle, so the next Peek
    // may find nothing and the loop goes round again.
    Wait(filter);
  }
}

void Messages::Wait(const MessageFilter& filter) {
  auto lock = dispatcher_.Acquire();
  Queue& queue = OwnQueue();
  const Duration timeout = TimeToNextTimer(queue, filter);
  const bool woken = dispatcher_.Wait(lock, timeout, [&] { return !queue.sent.empty() || Next(queue, filter, false); });
  lock.unlock();
  // The handler runs on this thread without the lock, so it can call methods of this class, for
  // instance to post a message that the next look finds.
  if (!woken && timeout == kUntilStalled) onIdle_();
}

bool Messages::HasTimers() {
  const auto lock = dispatcher_.Acquire();
  return !OwnQueue().timers.empty();
}

void Messages::StartTimer(HWND window, UINT_PTR id, Duration period, TIMERPROC procedure) {
  // Setting a timer again replaces it and starts its period anew. This comes before the lock is
  // taken, because StopTimer takes it too.
  StopTimer(window, id);
  const auto lock = dispatcher_.Acquire();
  OwnQueue().timers.push_back({{window, WM_TIMER, id, reinterpret_cast<LPARAM>(procedure)}, period, Now() + period});
}

bool Messages::StopTimer(HWND window, UINT_PTR id) {
  const auto lock = dispatcher_.Acquire();
  const auto isIt = [&](const Timer& timer) { return timer.message.window == window && timer.message.wParam == id; };
  return std::erase_if(OwnQueue().timers, isIt) != 0;
}

HHOOK Messages::AddHook(int type, HOOKPROC procedure, DWORD thread) {
  const auto lock = dispatcher_.Acquire();
  Queue* queue = FindIn(queues_, thread);
  // The procedure is a bare address of the calling process, so a thread of another process could
  // not call it.
  if (queue == nullptr || queue->process != GetCurrentProcessId()) return Fail<HHOOK>(ERROR_INVALID_PARAMETER);
  return queue->hooks.emplace(NewHandle<HHOOK>(), Hook{type, procedure}).first->first;
}

bool Messages::RemoveHook(HHOOK hook) {
  const auto lock = dispatcher_.Acquire();
  if (globalHooks_.erase(hook) != 0) return true;
  return std::ranges::any_of(queues_, [hook](auto& element) { return element.second.hooks.erase(hook) != 0; });
}

// Runs the next hook of the type after olderThan, or the newest if that is null: first the
// thread's own, then those for all threads. The maps run from the highest handle down, so
// upper_bound yields the next older hook; among 12, 8 and 4, the one after 8 is 4. With no hook
// left the result is 0.
LRESULT Messages::CallHook(int type, HHOOK olderThan, int code, WPARAM wParam, LPARAM lParam) {
  auto lock = dispatcher_.Acquire();
  Queue& queue = OwnQueue();
  const auto ofType = [type](const auto& element) { return element.second.type == type; };
  HHOOK handle = nullptr;
  HOOKPROC procedure = nullptr;
  // After a hook for all threads the thread's own have had their turn already, so they are
  // skipped.
  const bool pastOwn = olderThan != nullptr && globalHooks_.contains(olderThan);
  if (!pastOwn) {
    const auto own = std::find_if(olderThan != nullptr ? queue.hooks.upper_bound(olderThan) : queue.hooks.begin(),
                                  queue.hooks.end(), ofType);
    if (own != queue.hooks.end()) std::tie(handle, procedure) = std::pair(own->first, own->second.procedure);
  }
  if (handle == nullptr) {
    const auto global =
        std::find_if(pastOwn ? globalHooks_.upper_bound(olderThan) : globalHooks_.begin(), globalHooks_.end(), ofType);
    if (global == globalHooks_.end()) return 0;
    handle = global->first;
    // A copy, because another thread may remove the hook while the lock is free for loading the
    // module.
    const GlobalHook hook = global->second;
    lock.unlock();
    procedure = ProcedureHere(hook);
    // A process that cannot load the hook's module is passed over, as the system does.
    if (procedure == nullptr) return CallHook(type, handle, code, wParam, lParam);
    lock.lock();
  }

  // Hooks nest, since a hook procedure may send a message that runs another hook. The outer one is
  // put back afterwards, so its own call of CallNextHook still continues from the right place.
  const auto outer = std::exchange(queue.runningHook, std::pair(handle, type));
  lock.unlock();
  const LRESULT result = procedure(code, wParam, lParam);
  queue.runningHook = outer;
  return result;
}

HOOKPROC Messages::ProcedureHere(const GlobalHook& hook) {
  Process* process = Process::Current();
  if (process == nullptr || process->HasEnded()) return nullptr;
  try {
    const Module& module = process->Load(hook.module.string());
    return reinterpret_cast<HOOKPROC>(module.Base() + hook.offset);
  } catch (const LoadError& error) {
    OutputDebugStringA((std::string(error.what()) + "\n").c_str());
    return nullptr;
  }
}

HHOOK Messages::AddGlobalHook(int type, std::filesystem::path module, ptrdiff_t offset) {
  const auto lock = dispatcher_.Acquire();
  // The process is noted so that OnProcessEnd can find the hook.
  const GlobalHook hook = {type, GetCurrentProcessId(), std::move(module), offset};
  return globalHooks_.emplace(NewHandle<HHOOK>(), hook).first->first;
}

size_t Messages::HooksForAllThreads() {
  const auto lock = dispatcher_.Acquire();
  return globalHooks_.size();
}

POINT Messages::Cursor() {
  const auto lock = dispatcher_.Acquire();
  return cursor_;
}

void Messages::MoveCursor(POINT point) {
  const auto lock = dispatcher_.Acquire();
  cursor_ = point;
}

void Messages::OnProcessEnd(DWORD process) {
  const auto lock = dispatcher_.Acquire();
  std::erase_if(globalHooks_, [process](const auto& element) { return element.second.process == process; });
}

LRESULT Messages::CallNextHook(int code, WPARAM wParam, LPARAM lParam) {
  auto lock = dispatcher_.Acquire();
  const auto running = OwnQueue().runningHook;
  lock.unlock();
  // Outside a hook procedure there is no place to continue from, and the result is 0.
  return running ? CallHook(running->second, running->first, code, wParam, lParam) : 0;
}

void Messages::OnThreadStart(DWORD thread) {
  const auto lock = dispatcher_.Acquire();
  queues_[thread].thread = thread;
  // The process is taken from the caller, so this must be called from within the new thread's
  // process.
  queues_[thread].process = GetCurrentProcessId();
}

void Messages::OnThreadEnd(DWORD thread) {
  const auto lock = dispatcher_.Acquire();
  // Senders that wait for this thread are released without a result; they would otherwise wait for
  // an answer that cannot come. Their own pointers keep the deliveries alive when the queue goes.
  for (const auto& delivery : queues_.at(thread).sent) delivery->done = true;
  queues_.erase(thread);
  dispatcher_.WakeWaiters();
}

}  // namespace sim
