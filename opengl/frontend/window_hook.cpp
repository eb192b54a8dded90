/*
 * Watches the threads whose windows the driver draws into and passes moves, display changes and
 * destruction on to the drawables. A linked list holds one record for each hooked thread. The
 * install and remove functions change it and rely on their caller to hold the hardware lock,
 * whereas the hook procedure runs on the window's thread and takes the lock itself.
 */
#include "opengl/frontend/window_hook.h"

#include "opengl/base/allocation.h"
#include "opengl/base/linked_list.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/kernel/drawable/fast_swap.h"
#include "opengl/services/drawable_services.h"

namespace zrv::gl {
namespace {

// A window's thread need not be one that draws, so the hooks have a list of their own.
struct ThreadHook {
  DWORD thread = 0;
  HHOOK hook = nullptr;
  ThreadHook* next = nullptr;
};

constinit ThreadHook* firstHook = nullptr;

ThreadHook* FindHook(DWORD thread) {
  return FindLinked(firstHook, &ThreadHook::next, [&](const ThreadHook& each) { return each.thread == thread; });
}

void HandleWindowMessage(HWND window, UINT message) {
  // The hook sees the messages sent to any window of the thread, so the rest are dropped before
  // the lock is taken.
  if (message != WM_DESTROY && message != WM_WINDOWPOSCHANGED && message != WM_DISPLAYCHANGE) return;
  const HardwareLock lock;
  if (!lock) return;
  if (message != WM_DESTROY) {
    // Any window may have moved another along, or covered it.
    IcdRefreshAllDrawables();
  } else if (Drawable* drawable = IcdFindWindowDrawable(window)) {
    IcdHandleWindowDestroyed(*drawable);
  }
}

LRESULT WindowHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto& call = *reinterpret_cast<const CWPSTRUCT*>(lParam);
    KifHandleFastSwapMessage(call.message, call.wParam);
    HandleWindowMessage(call.hwnd, call.message);
  }
  // Passed on whatever the code, so that other hooks in the chain still get the message.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

bool IcdHookWindowThread(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  if (FindHook(thread)) return true;

  // Allocated before the hook is set, so a lack of memory leaves no hook without a record. If the
  // hook is refused, Owned frees the record on return.
  Owned<ThreadHook> record = MakeOwned<ThreadHook>();
  if (!record) return false;
  record->thread = thread;
  record->hook = SetWindowsHookExA(WH_CALLWNDPROC, WindowHook, nullptr, thread);
  if (!record->hook) return false;
  // From here the list owns the record, until IcdUnhookThread deletes it.
  PushFront(firstHook, *record.release(), &ThreadHook::next);
  return true;
}

void IcdUnhookThread(DWORD thread) {
  ThreadHook* record = FindHook(thread);
  if (!record) return;
  UnhookWindowsHookEx(record->hook);
  Unlink(firstHook, *record, &ThreadHook::next);
  IcdDelete(record);
}

// The loop ends because each call finds the first record by its thread and unlinks it.
void IcdUnhookAllThreads() {
  while (firstHook) IcdUnhookThread(firstHook->thread);
}

}  // namespace zrv::gl
