// Simulated processes and their threads. A thread is a host thread that has entered a process.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/module.h"

namespace sim {

class Machine;
class Process;
class Thread;

// A part of the platform that keeps something for each process or thread.
class ProcessObserver {
 public:
  // These run on the thread itself, while it is still the current one.
  virtual void OnThreadStart(Thread&) {}
  // Before the modules hear of the end, and only if they will.
  virtual void OnThreadLeaving(Thread&) {}
  virtual void OnThreadEnd(Thread&) {}
  // Runs on a last thread of the process, after its modules have been told (if they are) and before they are unloaded.
  // Observers hear of an end in the reverse of the order in which they were added.
  virtual void OnProcessEnd(Process&) {}
  // Runs on the thread that asks the process to end, so that its threads that sleep for ever hear of it.
  virtual void OnProcessEndAsked(Process&) {}

 protected:
  ~ProcessObserver() = default;
};

// Makes the calling host thread a thread of a process for as long as it lives.
class Thread {
 public:
  explicit Thread(Process& process);
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  ~Thread();

  // Null on a host thread that is in no process: the machine's own, which boots it and shuts it down.
  static Thread* Current();

  uint32_t Id() const { return id_; }
  Process& Owner() const { return process_; }
  bool OnStack(const void* address, size_t size) const { return AnyHolds({stack_}, address, size); }

 private:
  Process& process_;
  uint32_t id_;
  AddressRange stack_;
};

// What a thread's sleep for ever throws once its process is asked to end; the thread's body ends with it.
struct ThreadLeaves {};

class Process {
 public:
  Process(Machine& machine, std::string name);
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  static Process* Current();

  uint32_t Id() const { return id_; }
  const std::string& Name() const { return name_; }
  bool WasKilled() const { return state_ == State::kKilled; }
  bool HasEnded() const { return state_ == State::kExited || state_ == State::kKilled; }

  // Returns once the new thread is in the process.
  [[nodiscard]] std::jthread Spawn(std::function<void()> body);
  // Runs `body` on a new thread and waits for it.
  void Run(std::function<void()> body);

  // The process's own copy of a module, loaded at the first call, which also runs its DllMain if it has one. Called on
  // a thread of the process. Throws LoadError.
  Module& Load(const std::string& name);
  // Null unless it is loaded.
  Module* FindModule(const std::string& name);
  // The module whose handle this is, if the process has loaded it.
  const Module* ModuleAt(const void* handle);

  // Whether the range lies in what the process holds without asking the system for it: the data of its program and
  // of its modules, and the stacks of its threads.
  bool HoldsImageOrStack(const void* address, size_t size) const;

  // Wakes the threads that sleep for ever, which then leave the process: what ending it from outside does to them.
  void AskToEnd();
  bool IsAskedToEnd() const { return askedToEnd_; }

  // Both end the process, whose threads must be over. Only Exit tells its modules.
  void Exit();
  void Kill();

  // From here on its modules hear nothing, not even of the end of a thread: call it from the thread that "crashes".
  void Crash() { state_ = State::kCrashed; }

 private:
  friend class Thread;
  enum class State { kRunning, kCrashed, kExited, kKilled };

  void NotifyModules(uint32_t reason);
  void Enlist(const Module* module);
  void Unlist(const Module* module);
  void End(State state);

  Machine& machine_;
  std::string name_;
  uint32_t id_;
  std::atomic<State> state_ = State::kRunning;
  std::atomic<bool> askedToEnd_ = false;
  // Serialises loading and every DllMain.
  std::recursive_mutex loaderLock_;
  std::list<Module> modules_;
  // Kept apart from the loader's lock, which a DllMain holds while it calls the system.
  mutable std::mutex membersMutex_;
  std::vector<const Module*> loaded_;
  std::vector<const Thread*> threads_;
};

}  // namespace sim
