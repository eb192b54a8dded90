#include "platform/win32/base/threads.h"

#include <future>

#include "platform/win32/handles.h"
#include "platform/win32/win32.h"

namespace sim {
namespace {

class ThreadObject final : public Waitable {
 public:
  explicit ThreadObject(DWORD id) : id_(id) {}

  std::string Description() const override { return "a thread"; }
  bool IsSignalledFor(DWORD) const override { return ended_; }
  void OnThreadEnd(DWORD thread) override { ended_ |= thread == id_; }

 private:
  const DWORD id_;
  bool ended_ = false;
};

}  // namespace

DWORD Threads::AllocateSlot() {
  std::lock_guard lock(mutex_);
  auto& slots = processes_[GetCurrentProcessId()].slots;
  for (DWORD index = 0; index < slots.size(); ++index) {
    if (slots[index]) continue;
    slots.set(index);
    return index;
  }
  return Fail(ERROR_NO_MORE_ITEMS, TLS_OUT_OF_INDEXES);
}

bool Threads::FreeSlot(DWORD index) {
  std::lock_guard lock(mutex_);
  OfProcess& process = processes_[GetCurrentProcessId()];
  if (index >= process.slots.size() || !process.slots[index]) return false;
  process.slots.reset(index);
  for (TEB* block : process.blocks) block->TlsSlots[index] = nullptr;
  return true;
}

void Threads::Adopt(std::jthread thread) {
  std::lock_guard lock(mutex_);
  processes_[GetCurrentProcessId()].started.push_back(std::move(thread));
}

void Threads::OnThreadStart(const Thread& thread) {
  *NtCurrentTeb() = {};
  std::lock_guard lock(mutex_);
  processes_[thread.Owner().Id()].blocks.insert(NtCurrentTeb());
}

void Threads::OnThreadEnd(const Thread& thread) {
  std::lock_guard lock(mutex_);
  processes_[thread.Owner().Id()].blocks.erase(NtCurrentTeb());
  *NtCurrentTeb() = {};
}

void Threads::OnProcessEnd(const Process& process) {
  std::unique_lock lock(mutex_);
  const std::vector<std::jthread> joinedOnReturn = std::move(processes_[process.Id()].started);
  lock.unlock();
}

}  // namespace sim

using namespace sim;

DWORD GetCurrentProcessId() {
  const Process* process = Process::Current();
  return process != nullptr ? process->Id() : kSystemProcessId;
}

DWORD GetCurrentThreadId() {
  const Thread* thread = Thread::Current();
  return thread != nullptr ? thread->Id() : kSystemThreadId;
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                    LPDWORD threadId) {
  Process* process = Process::Current();
  if (process == nullptr || start == nullptr || flags != 0) return Fail<HANDLE>(ERROR_INVALID_PARAMETER);

  // The thread opens its own handle, so that it cannot end before there is an object to signal.
  const auto identity = std::make_shared<std::promise<std::pair<DWORD, HANDLE>>>();
  auto started = identity->get_future();
  Win32::Current().threads().Adopt(process->Spawn([=] {
    const DWORD id = GetCurrentThreadId();
    identity->set_value({id, Win32::Current().objects().Open(std::make_shared<ThreadObject>(id))});
    start(parameter);
  }));

  const auto [id, handle] = started.get();
  if (threadId != nullptr) *threadId = id;
  return handle;
}

DWORD TlsAlloc() { return Win32::Current().threads().AllocateSlot(); }

BOOL TlsFree(DWORD index) { return Win32::Current().threads().FreeSlot(index) || Fail(ERROR_INVALID_PARAMETER); }

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index >= TLS_MINIMUM_AVAILABLE) return Fail(ERROR_INVALID_PARAMETER);
  NtCurrentTeb()->TlsSlots[index] = value;
  return TRUE;
}
