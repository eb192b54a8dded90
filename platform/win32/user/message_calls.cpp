// The calls that send, post, fetch and watch messages.
#include "platform/win32/win32.h"

using namespace sim;

namespace {

// What a look at an empty queue costs, so that time moves on in a program that does nothing else.
constexpr Duration kPeekTime = std::chrono::microseconds(100);
// A shorter period is raised to this one, so a timer set with 0 or 1 runs every 10 milliseconds
// and cannot keep a message loop busy without pause.
constexpr UINT kShortestTimerMilliseconds = 10;

Messages& Queues() { return Win32::Current().messages(); }

std::vector<HWND> Recipients(HWND window) {
  return window == HWND_BROADCAST ? Win32::Current().windows().TopLevelWindows() : std::vector{window};
}

std::optional<LRESULT> SendToAll(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Duration timeout) {
  std::optional<LRESULT> result;
  // The windows are served one after the other, and the timeout is handed to each send anew. A
  // broadcast then answers 0 whatever became of the single sends; for one window an empty result
  // tells that the send failed.
  for (HWND each : Recipients(window)) result = Queues().Send({each, message, wParam, lParam}, timeout);
  return window == HWND_BROADCAST ? 0 : result;
}

}  // namespace

UINT RegisterWindowMessageA(LPCSTR name) { return Queues().Register(name); }

BOOL GetMessageA(MSG* message, HWND window, UINT first, UINT last) {
  // The error is -1, not 0, so a loop that merely tests for nonzero goes on after it.
  if (window != nullptr && !IsWindow(window)) return Fail(ERROR_INVALID_WINDOW_HANDLE, -1);
  *message = Queues().Get({window, first, last});
  return message->message != WM_QUIT;
}

BOOL PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove) {
  const std::optional<MSG> next = Queues().Peek({window, first, last}, (remove & PM_REMOVE) != 0);
  if (!next) {
    Pause(kPeekTime);
    return FALSE;
  }
  *message = *next;
  return TRUE;
}

BOOL WaitMessage() {
  Queues().Wait({nullptr, 0, 0});
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
  // StartTimer put the procedure's address into lParam. Calling it here, past the window
  // procedure, also serves timers that have no window.
  if (message->message == WM_TIMER && message->lParam != 0) {
    reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
    return 0;
  }
  return Queues().CallProcedure({message->hwnd, message->message, message->wParam, message->lParam});
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  bool posted = true;
  for (HWND each : Recipients(window)) posted = Queues().Post({each, message, wParam, lParam});
  // For a broadcast the outcome of the single posts does not count.
  return posted || window == HWND_BROADCAST;
}

void PostQuitMessage(int exitCode) { Queues().PostQuit(exitCode); }

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // A send that failed looks the same as one answered with 0; SendMessageTimeoutA tells them
  // apart.
  return SendToAll(window, message, wParam, lParam, kForever).value_or(0);
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT milliseconds,
                            DWORD_PTR* result) {
  const std::optional<LRESULT> answer = SendToAll(window, message, wParam, lParam, TimeoutOf(milliseconds));
  // On failure the caller's variable keeps its old value.
  if (answer && result != nullptr) *result = static_cast<DWORD_PTR>(*answer);
  return answer.has_value();
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return procedure(window, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // Creation goes on only if this message is answered with TRUE, so the common 0 at the end
    // would stop it.
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: return SetTitle(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return GetWindowTextLengthA(window);
    case WM_CLOSE: DestroyWindow(window); break;
    // The queue offers WM_PAINT for as long as the window needs painting, so a program that
    // ignores the message would otherwise get it without end.
    case WM_PAINT: ValidateRect(window, nullptr); break;
    case WM_WINDOWPOSCHANGED: {
      const auto& position = *reinterpret_cast<const WINDOWPOS*>(lParam);
      // WM_MOVE and WM_SIZE are derived here, so a window procedure that keeps WM_WINDOWPOSCHANGED
      // to itself does not get them from this call.
      if ((position.flags & SWP_NOMOVE) == 0) SendMessageA(window, WM_MOVE, 0, MAKELPARAM(position.x, position.y));
      if ((position.flags & SWP_NOSIZE) == 0) {
        SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(position.cx, position.cy));
      }
      break;
    }
  }
  return 0;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
  if (window != nullptr && !Queues().IsLocal(window)) return Fail<UINT_PTR>(ERROR_INVALID_WINDOW_HANDLE);
  // Without a window the caller's id is ignored. Timers are told apart by window and id, so two
  // that both lack a window need different ids, and the caller must keep the returned one for
  // KillTimer.
  if (window == nullptr) id = Machine::Current().NewId();
  const auto period = std::chrono::milliseconds(std::max(milliseconds, kShortestTimerMilliseconds));
  Queues().StartTimer(window, id, period, procedure);
  // A window's timer may have the id 0, but 0 as a result means failure, so TRUE stands in for it.
  // The timer itself still runs under 0.
  return id != 0 ? id : TRUE;
}

BOOL KillTimer(HWND window, UINT_PTR id) { return Queues().StopTimer(window, id); }

// The system's code for a hook of all threads whose procedure lies in no module.
constexpr DWORD kHookNeedsModule = 1428;

HHOOK SetWindowsHookExA(int type, HOOKPROC procedure, HINSTANCE instance, DWORD threadId) {
  // These two types are the ones that the queues call: one before a window procedure runs, the
  // other when a message is fetched.
  if (procedure == nullptr || (type != WH_CALLWNDPROC && type != WH_GETMESSAGE)) {
    return Fail<HHOOK>(ERROR_INVALID_PARAMETER);
  }
  // A hook is an object of the window manager, which it may have no room for.
  if (Machine::Current().faults().ShouldFail(Service::kUserObject)) return Fail<HHOOK>(ERROR_NOT_ENOUGH_MEMORY);
  // A hook for one thread needs no module, because AddHook accepts threads of the calling process
  // alone, where the address is valid.
  if (threadId != 0) return Queues().AddHook(type, procedure, threadId);

  // A hook for every thread must lie in a module that other processes can load.
  const Module* module = Process::Current() != nullptr ? Process::Current()->ModuleAt(instance) : nullptr;
  if (module == nullptr || !module->HoldsCode(reinterpret_cast<const void*>(procedure))) {
    return Fail<HHOOK>(kHookNeedsModule);
  }
  // The module may lie at another address in each process, so the distance from its start is kept.
  // With a base of 0x10000000, a procedure at 0x10001230 is stored as 0x1230.
  const ptrdiff_t offset = reinterpret_cast<uintptr_t>(procedure) - module->Base();
  return Queues().AddGlobalHook(type, module->Path(), offset);
}

BOOL UnhookWindowsHookEx(HHOOK hook) { return Queues().RemoveHook(hook) || Fail(ERROR_INVALID_HANDLE); }

LRESULT CallNextHookEx(HHOOK, int code, WPARAM wParam, LPARAM lParam) {
  // The handle is not needed, since the thread's queue remembers which hook is running.
  return Queues().CallNextHook(code, wParam, lParam);
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  const std::optional<int> answer = Win32::Current().messageBoxes().Answer(type);
  // A refused box is not recorded, and 0 is no button's identifier.
  if (!answer) return Fail(ERROR_INVALID_MSGBOX_STYLE, 0);
  const std::string title = caption != nullptr ? caption : "Error";
  Win32::Current().messageBoxes().Record({title, text != nullptr ? text : "", type, *answer});
  OutputDebugStringA((title + ": " + (text != nullptr ? text : "") + "\n").c_str());
  return *answer;
}
