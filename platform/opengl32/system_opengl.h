// The system OpenGL library's state: each process's client driver and contexts, and each thread's current context.
// It has no renderer of its own. The driver is never called with the library's lock held.
#pragma once

#include <functional>
#include <map>
#include <mutex>

#include "platform/machine/machine.h"
#include "platform/opengl32/client_driver.h"

namespace sim {

class SystemOpenGl final : private ProcessObserver {
 public:
  struct Context {
    const ClientDriver* driver;
    DHGLRC name;
    int pixelFormat;
    DWORD process = GetCurrentProcessId();
    std::optional<DWORD> thread = {};  // That it is current on.
  };

  struct Binding {
    HGLRC context = nullptr;
    HDC dc = nullptr;
  };

  explicit SystemOpenGl(Machine& machine) { machine.AddObserver(*this); }

  static SystemOpenGl& Current() { return Machine::Current().openGl(); }

  // Null, with the last error set, for a bad DC or a display without a client driver.
  const ClientDriver* DriverFor(HDC dc);

  HGLRC Create(HDC dc, int plane);
  bool Delete(HGLRC context);
  std::optional<Context> Find(HGLRC context);

  // A failure leaves the thread without a current context.
  bool MakeCurrent(HDC dc, HGLRC context);
  bool Release();
  static Binding CurrentBinding();

  // Called on the swapping thread after every successful swap of a main plane. Set it before any thread runs.
  void OnSwap(std::function<void(HDC)> observer) { onSwap_ = std::move(observer); }
  void NotifySwap(HDC dc) const;

 private:
  void OnThreadLeaving(Thread&) override { Release(); }
  void OnThreadEnd(Thread&) override { Unbind(); }
  void OnProcessEnd(Process& process) override;

  // Takes the context for the calling thread, unless another has it.
  std::optional<Context> Claim(HGLRC context);
  void Unbind();

  std::mutex mutex_;
  std::map<DWORD, ClientDriver> drivers_;
  std::map<HGLRC, Context> contexts_;
  std::function<void(HDC)> onSwap_;
};

}  // namespace sim
