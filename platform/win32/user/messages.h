// Each thread's message queue, with its timers and hooks.
//
// A window outlives its thread until the process ends, as the main window of a program does when the program exits.
// From then on any thread of the process may handle it.
#pragma once

#include <windows.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/win32/user/window_manager.h"

namespace sim {

struct Message {
  HWND window;
  UINT id;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

struct MessageFilter {
  HWND window;
  UINT first;
  UINT last;

  bool Passes(const Message& message) const;
};

// What a thread's input is directed to.
struct InputState {
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
};

class Messages {
 public:
  Messages(Dispatcher& dispatcher, WindowManager& windows);

  UINT Register(const std::string& name);

  // Whether the calling thread is one that runs the window's procedure.
  bool IsLocal(HWND window);
  // Runs the procedure on the window's thread and waits for its result, serving what is sent to the caller meanwhile.
  std::optional<LRESULT> Send(const Message& message, Duration timeout = kForever);
  // Sends, but does not wait for another thread.
  void Notify(const Message& message);
  LRESULT CallProcedure(const Message& message);

  bool Post(const Message& message);
  void PostQuit(int exitCode);
  std::optional<MSG> Peek(const MessageFilter& filter, bool remove);
  MSG Get(const MessageFilter& filter);
  // Returns when a message passes the filter, or something was sent to the thread, or the machine fell idle.
  void Wait(const MessageFilter& filter);

  void StartTimer(HWND window, UINT_PTR id, Duration period, TIMERPROC procedure);
  // Whether the calling thread has a timer running.
  bool HasTimers();
  bool StopTimer(HWND window, UINT_PTR id);

  HHOOK AddHook(int type, HOOKPROC procedure, DWORD thread);
  // A hook of every thread of the desktop. It lies in a module of the calling process, which the system loads into each
  // process whose window it must see.
  HHOOK AddGlobalHook(int type, std::filesystem::path module, ptrdiff_t offset);
  bool RemoveHook(HHOOK hook);
  size_t HooksForAllThreads();
  LRESULT CallNextHook(int code, WPARAM wParam, LPARAM lParam);

  // The calling thread's, which only it may touch.
  InputState& Input();

  // The cursor is one for the whole desktop.
  POINT Cursor();
  void MoveCursor(POINT point);

  // Called on a thread that waits for a message when nothing on the machine can produce one any more. Set it before
  // any thread runs.
  void OnIdle(std::function<void()> handler) { onIdle_ = std::move(handler); }

  void OnThreadStart(DWORD thread);
  void OnThreadEnd(DWORD thread);
  // Takes away the hooks for all threads that the process set.
  void OnProcessEnd(DWORD process);

 private:
  struct Delivery {
    Message message;
    bool done = false;
    std::optional<LRESULT> result = {};
  };

  struct Timer {
    Message message;
    Duration period;
    Duration due;
  };

  struct Hook {
    int type;
    HOOKPROC procedure;
  };

  struct GlobalHook {
    int type;
    DWORD process;
    std::filesystem::path module;
    ptrdiff_t offset;  // Of the procedure from the start of the module.
  };

  struct Queue {
    DWORD thread = 0;
    DWORD process = 0;
    std::deque<std::shared_ptr<Delivery>> sent;
    std::deque<Message> posted;
    std::optional<int> exitCode;
    std::vector<Timer> timers;
    std::map<HHOOK, Hook, std::greater<>> hooks;  // The newest first.
    std::optional<std::pair<HHOOK, int>> runningHook;
    InputState input;
  };

  // These need the lock.
  Queue& OwnQueue();
  Queue* QueueOf(HWND window);
  std::shared_ptr<Delivery> Enqueue(const Message& message);
  void ServeSent(Dispatcher::Lock& lock);
  std::optional<Message> Next(Queue& queue, const MessageFilter& filter, bool remove);
  Duration TimeToNextTimer(Queue& queue, const MessageFilter& filter);

  LRESULT Deliver(const Message& message);
  LRESULT CallHook(int type, HHOOK olderThan, int code, WPARAM wParam, LPARAM lParam);
  // The procedure of a hook for all threads, in the calling process's copy of its module. Needs no lock.
  HOOKPROC ProcedureHere(const GlobalHook& hook);

  Dispatcher& dispatcher_;
  WindowManager& windows_;
  std::map<DWORD, Queue> queues_;
  std::map<HHOOK, GlobalHook, std::greater<>> globalHooks_;  // The newest first; called after a thread's own.
  POINT cursor_{};
  std::map<std::string, UINT, IgnoreCase> registered_;
  std::function<void()> onIdle_;
};

}  // namespace sim
