/*
 * Lets host threads enter and leave simulated processes, and loads, notifies and unloads each
 * process's modules. Constructing a Thread ties the calling host thread to its process through
 * currentThread, on which both Current() functions rest; destroying it undoes the steps in
 * reverse. State decides who is told: NotifyModules is silent unless the process is running, while
 * observers hear of thread starts and ends in any state. Where both locks are needed, loaderLock_
 * is taken before membersMutex_. End gives its last notices on a fresh thread of the process and
 * unloads the modules after that.
 */
#include "platform/machine/process.h"

#include <pthread.h>
#include <windows.h>

#include <algorithm>
#include <future>

#include "platform/machine/machine.h"

namespace sim {
namespace {

// DllMain gets these values as they are, so their order matters: 0 to 3 are DLL_PROCESS_DETACH,
// DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH and DLL_THREAD_DETACH.
enum Reason : uint32_t { kProcessDetach, kProcessAttach, kThreadAttach, kThreadDetach };

thread_local Thread* currentThread = nullptr;

AddressRange StackOfThisThread() {
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return {};
  void* lowest = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attributes, &lowest, &size);
  pthread_attr_destroy(&attributes);
  return {reinterpret_cast<uintptr_t>(lowest), reinterpret_cast<uintptr_t>(lowest) + size};
}

bool CallEntryPoint(Module& module, uint32_t reason) {
  // Of the type that modules define it with, so that the call is well-defined.
  auto* entry = module.Find<BOOL(HINSTANCE instance, DWORD reason, LPVOID reserved)>("DllMain");
  // A module without a DllMain counts as having agreed. The handle passed is the Module's own
  // address, which ModuleAt compares against.
  return entry == nullptr || entry(reinterpret_cast<HINSTANCE>(&module), reason, nullptr);
}

}  // namespace

// Must run on the host thread that enters, since the stack range and currentThread are taken from
// the caller.
Thread::Thread(Process& process) : process_(process), id_(process.machine_.NewId()), stack_(StackOfThisThread()) {
  if (currentThread != nullptr) throw std::logic_error("a host thread can be in one process at a time");
  currentThread = this;
  {
    std::lock_guard lock(process.membersMutex_);
    process.threads_.push_back(this);
  }
  for (ProcessObserver* observer : process.machine_.Observers()) observer->OnThreadStart(*this);
  process.NotifyModules(kThreadAttach);
}

Thread::~Thread() {
  const auto observers = process_.machine_.Observers();
  if (process_.state_ == Process::State::kRunning) {
    for (ProcessObserver* observer : observers) observer->OnThreadLeaving(*this);
  }
  // The thread is still current and still in threads_ here, so a DllMain or an observer can use
  // Thread::Current() and pointers into this stack.
  process_.NotifyModules(kThreadDetach);
  std::for_each(observers.rbegin(), observers.rend(), [this](ProcessObserver* each) { each->OnThreadEnd(*this); });
  {
    std::lock_guard lock(process_.membersMutex_);
    std::erase(process_.threads_, this);
  }
  currentThread = nullptr;
}

Thread* Thread::Current() { return currentThread; }

Process::Process(Machine& machine, std::string name)
    : machine_(machine), name_(std::move(name)), id_(machine.NewId()) {}

Process* Process::Current() { return currentThread != nullptr ? &currentThread->Owner() : nullptr; }

std::jthread Process::Spawn(std::function<void()> body) {
  std::promise<void> entered;
  const std::future<void> hasEntered = entered.get_future();
  std::jthread host([this, body = std::move(body), entered = std::move(entered)]() mutable {
    const Thread thread(*this);
    entered.set_value();
    try {
      // ThreadLeaves is caught while `thread` is alive, so the ordinary leaving follows. Any other
      // exception that escapes the body terminates the program.
      body();
    } catch (const ThreadLeaves&) {
    }
  });
  // While the process runs, the new thread needs loaderLock_ to attach, so a caller that holds it,
  // such as a DllMain, would wait here for ever.
  hasEntered.wait();
  return host;
}

void Process::Run(std::function<void()> body) { Spawn(std::move(body)).join(); }

Module* Process::FindModule(const std::string& name) {
  std::lock_guard lock(loaderLock_);
  const auto loaded = std::ranges::find(modules_, Module::Locate(name), &Module::Path);
  return loaded != modules_.end() ? &*loaded : nullptr;
}

bool Process::HoldsImageOrStack(const void* address, size_t size) const {
  if (AnyHolds(Module::ProgramData(), address, size)) return true;
  std::lock_guard lock(membersMutex_);
  return std::ranges::any_of(loaded_, [&](const Module* module) { return module->HoldsData(address, size); }) ||
         std::ranges::any_of(threads_, [&](const Thread* thread) { return thread->OnStack(address, size); });
}

const Module* Process::ModuleAt(const void* handle) {
  std::lock_guard lock(loaderLock_);
  const auto loaded = std::ranges::find_if(modules_, [handle](const Module& each) { return &each == handle; });
  return loaded != modules_.end() ? &*loaded : nullptr;
}

void Process::AskToEnd() {
  // Set before the observers are told, so that a thread they wake already finds IsAskedToEnd()
  // true.
  askedToEnd_ = true;
  for (ProcessObserver* observer : machine_.Observers()) observer->OnProcessEndAsked(*this);
}

Module& Process::Load(const std::string& name) {
  std::lock_guard lock(loaderLock_);
  if (Module* loaded = FindModule(name)) return *loaded;
  const auto module = modules_.emplace(modules_.end(), name);
  // Loading maps the module's image into the process, which takes memory as any allocation of the process does.
  if (machine_.faults().ShouldFail(Service::kUserAllocation)) {
    modules_.erase(module);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    throw LoadError(name + ": not enough memory to load it");
  }
  // Listed before its DllMain runs, so that HoldsImageOrStack already accepts the module's data in
  // the calls that DllMain makes.
  Enlist(&*module);
  if (!CallEntryPoint(*module, kProcessAttach)) {
    // What the DllMain's own calls left as the last error stays as the reason.
    const DWORD why = GetLastError();
    CallEntryPoint(*module, kProcessDetach);
    Unlist(&*module);
    modules_.erase(module);
    SetLastError(why);
    throw LoadError(name + ": its DllMain refused to attach");
  }
  return *module;
}

void Process::Exit() { End(state_ == State::kCrashed ? State::kKilled : State::kExited); }

void Process::Kill() { End(State::kKilled); }

void Process::NotifyModules(uint32_t reason) {
  if (state_ != State::kRunning) return;
  std::lock_guard lock(loaderLock_);
  std::for_each(modules_.rbegin(), modules_.rend(), [reason](Module& module) { CallEntryPoint(module, reason); });
}

void Process::End(State state) {
  if (HasEnded()) return;
  // Set ahead of Run, so that the modules hear neither of the process's end nor of the last
  // thread's arrival.
  if (state == State::kKilled) state_ = state;
  Run([&] {
    NotifyModules(kProcessDetach);
    // From here NotifyModules is silent, so no module gets a thread detach after its process
    // detach when this last thread leaves.
    state_ = state;
    const auto observers = machine_.Observers();
    std::for_each(observers.rbegin(), observers.rend(), [this](ProcessObserver* each) { each->OnProcessEnd(*this); });
  });
  while (!modules_.empty()) {
    // Taken off the list before the Module is destroyed, so that loaded_ never points to one that
    // is gone.
    Unlist(&modules_.back());
    modules_.pop_back();
  }
}

void Process::Enlist(const Module* module) {
  std::lock_guard lock(membersMutex_);
  loaded_.push_back(module);
}

void Process::Unlist(const Module* module) {
  std::lock_guard lock(membersMutex_);
  std::erase(loaded_, module);
}

}  // namespace sim
