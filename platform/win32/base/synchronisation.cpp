// Events, mutexes and waits.
#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

class Mutex final : public Waitable {
 public:
  explicit Mutex(bool owned) : owner_(GetCurrentThreadId()), depth_(owned ? 1 : 0) {}

  std::string Description() const override { return "a mutex"; }
  bool IsSignalledFor(DWORD thread) const override { return depth_ == 0 || owner_ == thread; }

  DWORD Satisfy(DWORD thread) override {
    owner_ = thread;
    ++depth_;
    return std::exchange(abandoned_, false) ? WAIT_ABANDONED : WAIT_OBJECT_0;
  }

  void OnThreadEnd(DWORD thread) override {
    if (!IsHeldBy(thread)) return;
    depth_ = 0;
    abandoned_ = true;
  }

  bool Release(DWORD thread) {
    if (!IsHeldBy(thread)) return false;
    --depth_;
    return true;
  }

 private:
  bool IsHeldBy(DWORD thread) const { return depth_ > 0 && owner_ == thread; }

  DWORD owner_;
  uint32_t depth_;
  bool abandoned_ = false;
};

KernelObjects& Objects() { return Win32::Current().objects(); }

BOOL ChangeEvent(HANDLE handle, bool (Event::*change)()) {
  const auto event = Objects().Find<Event>(handle);
  if (!event) return Fail(ERROR_INVALID_HANDLE);
  std::invoke(change, *event);
  return TRUE;
}

}  // namespace

BOOL CloseHandle(HANDLE handle) { return Objects().Close(handle) || Fail(ERROR_INVALID_HANDLE); }

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  return Objects().Create(std::make_shared<Event>(Win32::Current().dispatcher(), manualReset, initialState), name);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  auto event = std::dynamic_pointer_cast<Event>(Objects().FindByName(name));
  return event ? Objects().Open(std::move(event)) : Fail<HANDLE>(ERROR_FILE_NOT_FOUND);
}

BOOL SetEvent(HANDLE event) { return ChangeEvent(event, &Event::Set); }

BOOL ResetEvent(HANDLE event) { return ChangeEvent(event, &Event::Reset); }

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  return Objects().Create(std::make_shared<Mutex>(initialOwner), name);
}

BOOL ReleaseMutex(HANDLE handle) {
  const auto mutex = Objects().Find<Mutex>(handle);
  if (!mutex) return Fail(ERROR_INVALID_HANDLE);

  Dispatcher& dispatcher = Win32::Current().dispatcher();
  const auto lock = dispatcher.Acquire();
  dispatcher.WakeWaiters();
  return mutex->Release(GetCurrentThreadId()) || Fail(ERROR_NOT_OWNER);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  const auto object = Objects().Find<Waitable>(handle);
  if (!object) return Fail(ERROR_INVALID_HANDLE, WAIT_FAILED);

  const DWORD thread = GetCurrentThreadId();
  Dispatcher& dispatcher = Win32::Current().dispatcher();
  auto lock = dispatcher.Acquire();
  const bool signalled = dispatcher.Wait(lock, TimeoutOf(milliseconds), [&] { return object->IsSignalledFor(thread); });
  return signalled ? object->Satisfy(thread) : WAIT_TIMEOUT;
}
