/*
 * Ties the parts of the user-mode system together: it registers the built-in window classes,
 * passes the ends of threads and processes on to each part, and carries out display changes. Both
 * kinds of display change go through Reconfigure, which repaints the windows and then tells the
 * top-level ones.
 */
#include "platform/win32/win32.h"

#include "platform/win32/base/memory.h"
#include "platform/win32/controls/controls.h"

namespace sim {

Win32::Win32(Machine& machine) {
  machine.AddObserver(*this);
  AddControlClasses(windows_);
  AddDialogClass(windows_);
  if (machine.config().registryService) pipes_.Serve(kRegistryPipeName, RegistryService());
}

LONG Win32::ChangeMode(size_t display, const DesktopMode& mode, std::optional<POINT> origin) {
  return Reconfigure([&] { return engine_.SetMode(display, mode, origin); });
}

LONG Win32::Detach(size_t display) {
  return Reconfigure([&] { return engine_.Detach(display); });
}

LONG Win32::Reconfigure(const std::function<LONG()>& change) {
  // Covers the change and the repaint together, so that nobody else holding this lock draws in
  // between.
  auto engineLock = engine_.Acquire();
  const LONG result = change();
  // A mode set that fails half-way has wiped the screen too.
  if (result == DISP_CHANGE_SUCCESSFUL || result == DISP_CHANGE_FAILED) windows_.RepaintEverything();
  if (result != DISP_CHANGE_SUCCESSFUL) return result;

  // Copied while the lock is held, for use after it is released.
  const DesktopMode primary = engine_.Monitors().front().mode;
  engineLock.unlock();
  for (HWND window : windows_.TopLevelWindows()) {
    // The size travels as two 16-bit halves, width in the low one: 1024 by 768 gives 0x03000400.
    messages_.Notify({window, WM_DISPLAYCHANGE, primary.bitsPerPixel, MAKELPARAM(primary.width, primary.height)});
  }
  return result;
}

void Win32::OnThreadStart(Thread& thread) {
  threads_.OnThreadStart(thread);
  messages_.OnThreadStart(thread.Id());
  dispatcher_.OnThreadStart();
}

void Win32::OnThreadEnd(Thread& thread) {
  // Whatever the end of the thread releases comes first, or a waiter would take the machine for stalled.
  objects_.OnThreadEnd(thread.Id());
  messages_.OnThreadEnd(thread.Id());
  threads_.OnThreadEnd(thread);
  dispatcher_.OnThreadEnd();
}

void Win32::OnProcessEnd(Process& process) {
  threads_.OnProcessEnd(process);
  engine_.OnProcessEnd(process.Id());
  windows_.OnProcessEnd(process.Id());
  messages_.OnProcessEnd(process.Id());
  gdi_.OnProcessEnd(process);
  paint_.OnProcessEnd(process);
  imageLists_.OnProcessEnd(process);
  objects_.OnProcessEnd(process);
  // Comes last, after the steps that still take the process.
  ReleaseProcessMemory(process);
}

}  // namespace sim
