// Window classes and the tree of windows, with the part of the screen that each one shows in.
#pragma once

#include <windows.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/base/dispatcher.h"
#include "platform/win32/engine/graphics_engine.h"
#include "platform/win32/handles.h"

namespace sim {

struct ControlState;

inline constexpr COLORREF kDesktopColor = RGB(0x28, 0x38, 0x48);

struct WindowClass {
  std::string name;
  DWORD process = 0;
  WNDPROC procedure = nullptr;
  std::optional<COLORREF> background;
  size_t extraBytes = 0;
  ATOM atom = 0;
};

struct Window {
  HWND handle = nullptr;
  DWORD process = 0;
  DWORD thread = 0;
  WindowClass windowClass;
  std::string title;
  // What GetWindowLongPtrA reads, by index.
  std::map<int, LONG_PTR> longs;
  bool beingDestroyed = false;
  bool needsPaint = false;
  // What a control of the system's classes holds.
  std::shared_ptr<ControlState> control;

  Window* parent = nullptr;
  std::list<Window*> children;  // The foremost first.
  RECT rect{};                  // In the parent's coordinates.
  RECT normalRect{};            // Where a maximised window goes back to.
  POINT maxPosition{-1, -1};    // Where it was last maximised.
  WindowShape shape;            // On the screen. Children and siblings always clip.

  bool HasStyle(DWORD style) const { return (longs.at(GWL_STYLE) & style) != 0; }
  bool IsTopmost() const { return (longs.at(GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }
  bool IsMirrored() const {
    const auto found = longs.find(GWL_EXSTYLE);
    return found != longs.end() && (found->second & WS_EX_LAYOUTRTL) != 0;
  }
};

class WindowManager {
 public:
  WindowManager(Dispatcher& dispatcher, GraphicsEngine& engine);

  // Classes belong to the calling process, or to the system when their process is 0. A name may be an atom.
  ATOM AddClass(WindowClass windowClass);
  std::optional<WindowClass> FindClass(const char* name);
  bool RemoveClass(const char* name);

  // Adds a hidden window in front of its siblings. Null when the parent is gone.
  HWND Add(Window window, HWND parent);
  // Removes a window with all that it contains.
  void Remove(HWND window);
  // Moves, sizes, restacks, shows or hides a window.
  void Place(const WINDOWPOS& position);
  void RepaintEverything();

  // Gives the action's result, under the lock; for a bad handle sets the last error and gives zero.
  template <typename Action>
  auto With(HWND handle, Action action) {
    const auto lock = dispatcher_.Acquire();
    Window* window = Find(handle);
    return window != nullptr ? action(*window) : Fail<decltype(action(*window))>(ERROR_INVALID_WINDOW_HANDLE);
  }

  std::optional<WindowShape> ShapeOf(HWND window);
  // The client area alone, without a copy of the visible region.
  std::optional<RECT> ClientAreaOf(HWND window);
  std::vector<HWND> TopLevelWindows();

  // For callers that hold the dispatcher's lock.
  Window* Find(HWND window) { return FindIn(windows_, window); }
  const std::map<HWND, Window>& All() const { return windows_; }

  void OnProcessEnd(DWORD process);

 private:
  struct Exposure {
    Region region;
    COLORREF color;
  };

  // Makes a change to the tree, then tells the display driver and paints the backgrounds that came into view.
  void Rearrange(const std::function<void()>& change);
  void LayOut(Window& window, const RECT& client, Region available, std::vector<Exposure>& exposures);
  void Restack(Window& window, HWND after);
  void Erase(Window& window);
  std::list<WindowClass>::iterator ClassNamed(const char* name);

  Dispatcher& dispatcher_;
  GraphicsEngine& engine_;
  std::list<WindowClass> classes_;
  ATOM nextAtom_ = 0xC000;
  Window desktop_;
  std::map<HWND, Window> windows_;
};

// Sets a window's text without telling the window.
BOOL SetTitle(HWND window, LPCSTR text);

}  // namespace sim
