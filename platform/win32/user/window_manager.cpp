/*
 * Keeps the window classes and the window tree, and works out where on the screen each window
 * shows. One map owns the windows, while parents and child lists point into it, so a window must
 * leave its parent's list before its entry is erased. Changes made here run inside Rearrange,
 * which lays out the whole tree again from the desktop, then updates the engine and fills the
 * exposed backgrounds.
 */
#include "platform/win32/user/window_manager.h"

namespace sim {

WindowManager::WindowManager(Dispatcher& dispatcher, GraphicsEngine& engine)
    : dispatcher_(dispatcher), engine_(engine) {
  desktop_.windowClass.background = kDesktopColor;
}

// Needs the dispatcher's lock, as the iterator points into classes_. An atom comes as a pointer
// whose value fits in 16 bits, and is compared as a number, never read as a string.
std::list<WindowClass>::iterator WindowManager::ClassNamed(const char* name) {
  const auto atom = reinterpret_cast<uintptr_t>(name);
  const bool isAtom = atom <= std::numeric_limits<ATOM>::max();
  const auto named = [&](DWORD process) {
    return std::ranges::find_if(classes_, [&](const WindowClass& each) {
      return each.process == process && (isAtom ? each.atom == atom : SameName(each.name, name));
    });
  };
  // A process's own class of a system class's name comes first.
  const auto own = named(GetCurrentProcessId());
  return own != classes_.end() ? own : named(0);
}

ATOM WindowManager::AddClass(WindowClass windowClass) {
  const auto lock = dispatcher_.Acquire();
  const auto existing = ClassNamed(windowClass.name.c_str());
  // Only a class of the same process is a duplicate: process 8 may add one named like a class of
  // process 0.
  if (existing != classes_.end() && existing->process == windowClass.process) {
    return Fail<ATOM>(ERROR_CLASS_ALREADY_EXISTS);
  }
  windowClass.atom = nextAtom_++;
  return classes_.emplace_back(std::move(windowClass)).atom;
}

std::optional<WindowClass> WindowManager::FindClass(const char* name) {
  const auto lock = dispatcher_.Acquire();
  const auto found = ClassNamed(name);
  return found != classes_.end() ? std::optional(*found) : std::nullopt;
}

bool WindowManager::RemoveClass(const char* name) {
  const auto lock = dispatcher_.Acquire();
  const auto found = ClassNamed(name);
  if (found == classes_.end() || found->process == 0) return Fail<bool>(ERROR_CLASS_DOES_NOT_EXIST);
  const auto isOfClass = [&](const auto& element) { return element.second.windowClass.atom == found->atom; };
  if (std::ranges::any_of(windows_, isOfClass)) return Fail<bool>(ERROR_CLASS_HAS_WINDOWS);
  classes_.erase(found);
  return true;
}

HWND WindowManager::Add(Window window, HWND parent) {
  HWND handle = nullptr;
  Rearrange([&] {
    window.parent = parent != nullptr ? Find(parent) : &desktop_;
    if (window.parent == nullptr) return;
    handle = window.handle;
    // The sibling list must point at the map's own element, whose address holds until it is
    // erased.
    Restack(windows_.emplace(handle, std::move(window)).first->second, HWND_TOP);
  });
  return handle;
}

void WindowManager::Remove(HWND handle) {
  Rearrange([&] {
    if (Window* window = Find(handle)) Erase(*window);
  });
}

// Each nested call takes its window off the parent's list, which is what ends the loop.
void WindowManager::Erase(Window& window) {
  while (!window.children.empty()) Erase(*window.children.front());
  window.parent->children.remove(&window);
  // The key is copied, as the original lies in the entry being erased.
  windows_.erase(HWND{window.handle});
}

void WindowManager::Place(const WINDOWPOS& position) {
  Rearrange([&] {
    Window* window = Find(position.hwnd);
    if (window == nullptr) return;
    const auto has = [&](UINT flag) { return (position.flags & flag) != 0; };
    RECT& rect = window->rect;
    if (!has(SWP_NOMOVE)) rect = Moved(rect, position.x - rect.left, position.y - rect.top);
    // Starts from the corner as moved above: {10,10,110,60} put at 30,20 with size 50 by 40
    // becomes {30,20,130,70}, then {30,20,80,60}.
    if (!has(SWP_NOSIZE)) rect = {rect.left, rect.top, rect.left + position.cx, rect.top + position.cy};
    if (!has(SWP_NOZORDER)) Restack(*window, position.hwndInsertAfter);
    if (has(SWP_SHOWWINDOW)) window->longs[GWL_STYLE] |= WS_VISIBLE;
    if (has(SWP_HIDEWINDOW)) window->longs[GWL_STYLE] &= ~LONG_PTR{WS_VISIBLE};
  });
}

void WindowManager::Restack(Window& window, HWND after) {
  if (after == window.handle) return;
  std::list<Window*>& siblings = window.parent->children;
  siblings.remove(&window);
  // An `after` that is no sibling, such as HWND_BOTTOM, puts the window last.
  auto place = after == HWND_TOP ? siblings.begin() : std::ranges::find(siblings, after, &Window::handle);
  if (after != HWND_TOP && place != siblings.end()) ++place;
  siblings.insert(place, &window);
  // The sort is stable: with A topmost, raising C in A, B, C gives C, A, B, then A, C, B.
  siblings.sort([](const Window* a, const Window* b) { return a->IsTopmost() && !b->IsTopmost(); });
}

void WindowManager::RepaintEverything() {
  Rearrange([this] {
    // Against an empty old shape, LayOut counts all that is visible as exposed.
    desktop_.shape = {};
    for (auto& [handle, window] : windows_) window.shape = {};
  });
}

void WindowManager::Rearrange(const std::function<void()>& change) {
  // Held to the end, so that no other rearrangement comes between layout and painting. Reconfigure
  // already holds it when it calls RepaintEverything.
  const auto engineLock = engine_.Acquire();
  const Region screen = engine_.Screen();
  std::vector<Exposure> exposures;
  {
    const auto lock = dispatcher_.Acquire();
    change();
    LayOut(desktop_, {}, screen, exposures);
    dispatcher_.WakeWaiters();
  }
  // Runs after the dispatcher's lock is released, since ShapeOf takes that lock itself.
  engine_.UpdateWindowObjects([this](HWND window) { return ShapeOf(window); });
  for (const Exposure& exposure : exposures) engine_.Fill(exposure.region, exposure.color);
}

// Goes from front to back, each child taking its part of what is left: across 0 to 100, A at 0 to
// 60 and B at 40 to 100 get 0 to 60 and 60 to 100. The parent keeps the rest.
void WindowManager::LayOut(Window& window, const RECT& client, Region available, std::vector<Exposure>& exposures) {
  for (Window* child : window.children) {
    RECT childClient = Moved(child->rect, client.left, client.top);
    // A mirrored window measures its children's places from its right edge.
    if (window.IsMirrored()) {
      // In a client area from 100 to 300, a child at 10 to 60 lands at 240 to 290.
      childClient.left = client.right - child->rect.right;
      childClient.right = client.right - child->rect.left;
    }
    const Region covered = child->HasStyle(WS_VISIBLE) ? available & Region(childClient) : Region();
    available = available - covered;
    // Hidden children are laid out too, with nothing available, so that their descendants lose
    // their visible regions as well.
    LayOut(*child, childClient, covered, exposures);
  }

  // No pixels travel with a window: one that has moved or changed its size starts afresh.
  const Region exposed = client == window.shape.client ? available - window.shape.visible : available;
  window.shape = {client, std::move(available)};
  if (exposed.IsEmpty()) return;
  window.needsPaint = true;
  if (window.windowClass.background) exposures.push_back({exposed, *window.windowClass.background});
}

std::optional<WindowShape> WindowManager::ShapeOf(HWND handle) {
  const auto lock = dispatcher_.Acquire();
  const Window* window = Find(handle);
  return window != nullptr ? std::optional(window->shape) : std::nullopt;
}

std::optional<RECT> WindowManager::ClientAreaOf(HWND handle) {
  const auto lock = dispatcher_.Acquire();
  const Window* window = Find(handle);
  return window != nullptr ? std::optional(window->shape.client) : std::nullopt;
}

std::vector<HWND> WindowManager::TopLevelWindows() {
  const auto lock = dispatcher_.Acquire();
  std::vector<HWND> handles;
  for (const Window* window : desktop_.children) handles.push_back(window->handle);
  return handles;
}

void WindowManager::OnProcessEnd(DWORD process) {
  Rearrange([&] {
    const auto isOwned = [process](const auto& element) { return element.second.process == process; };
    // Erase also takes children, whichever process owns them, so the search starts afresh instead
    // of keeping an iterator.
    for (;;) {
      const auto owned = std::ranges::find_if(windows_, isOwned);
      if (owned == windows_.end()) break;
      Erase(owned->second);
    }
    classes_.remove_if([process](const WindowClass& each) { return each.process == process; });
  });
}

}  // namespace sim
