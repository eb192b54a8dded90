// Sleeps, spins and the clocks that programs read.
#include <windows.h>

#include "platform/machine/machine.h"
#include "platform/win32/base/dispatcher.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

constexpr Duration kSpinTime = std::chrono::microseconds(1);

// Reading the clock takes a moment, so that a loop that only watches it comes to an end.
Duration ReadClock() {
  Machine& machine = Machine::Current();
  machine.PassTime(kSpinTime);
  return machine.clock().Now();
}

}  // namespace

void YieldProcessor() { Pause(kSpinTime); }

BOOL SwitchToThread() {
  Pause(kSpinTime);
  return TRUE;
}

// A thread that sleeps for ever wakes only when its process is ended from outside, and then leaves it.
void Sleep(DWORD milliseconds) {
  if (milliseconds != INFINITE) {
    Pause(milliseconds == 0 ? kSpinTime : std::chrono::milliseconds(milliseconds));
    return;
  }
  Process* process = Process::Current();
  if (process == nullptr) return;
  Dispatcher& dispatcher = Win32::Current().dispatcher();
  auto lock = dispatcher.Acquire();
  dispatcher.Wait(lock, kForever, [process] { return process->IsAskedToEnd(); });
  throw ThreadLeaves{};
}

DWORD GetTickCount() { return static_cast<DWORD>(ReadClock() / std::chrono::milliseconds(1)); }

DWORD timeGetTime() { return GetTickCount(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  count->QuadPart = ReadClock().count();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  frequency->QuadPart = Duration::period::den;
  return TRUE;
}
