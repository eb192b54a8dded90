// What a process keeps about its threads: their environment blocks, its thread-local slots and the threads it started.
#pragma once

#include <windows.h>

#include <bitset>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/machine/process.h"

namespace sim {

// What a host thread that is in no process passes for.
inline constexpr DWORD kSystemProcessId = 4;
inline constexpr DWORD kSystemThreadId = 8;

class Threads {
 public:
  DWORD AllocateSlot();
  bool FreeSlot(DWORD index);

  // The calling process waits for the thread before it ends.
  void Adopt(std::jthread thread);

  void OnThreadStart(const Thread& thread);
  void OnThreadEnd(const Thread& thread);
  void OnProcessEnd(const Process& process);

 private:
  struct OfProcess {
    std::bitset<TLS_MINIMUM_AVAILABLE> slots;
    std::set<TEB*> blocks;
    std::vector<std::jthread> started;
  };

  std::mutex mutex_;
  std::map<DWORD, OfProcess> processes_;
};

}  // namespace sim
