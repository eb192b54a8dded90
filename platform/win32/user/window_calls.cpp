// The calls that create, place, query and destroy windows.
#include <winuser_placement.h>

#include "platform/win32/win32.h"

using namespace sim;

namespace {

// Turns window calls into changes of the shared window tree and into messages to the windows
// concerned. Windows() holds the tree, reached by handle through With callbacks; Queues() delivers
// messages and holds the focus, the active window and the cursor count. Creation adds a window,
// asks it through WM_NCCREATE and WM_CREATE whether it agrees, and then announces and shows it.
// Moving, showing, hiding and maximising go through SetWindowPos. Since a message handler may move
// or destroy windows, code that has sent a message looks the handle up again rather than keeping a
// reference to a Window.
constexpr RECT kDefaultPlace = {32, 32, 32 + 640, 32 + 480};
// Keeps every sum of coordinates far from overflowing.
constexpr int kLargestCoordinate = 0x7FFF;
// With these flags the zeros passed as position and size to SetWindowPos are ignored.
constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE;

WindowManager& Windows() { return Win32::Current().windows(); }
Messages& Queues() { return Win32::Current().messages(); }

// 40000 becomes 32767. The limits also fit a signed 16-bit half, as MAKELPARAM needs when a place
// is packed into a message.
int Coordinate(int value) { return std::clamp(value, -kLargestCoordinate, kLargestCoordinate); }
// A negative width or height becomes 0, so a window's right and bottom edges never lie before its
// left and top ones.
int Extent(int value) { return std::clamp(value, 0, kLargestCoordinate); }

// One template serves WNDCLASSA and WNDCLASSEXA, whose fields used here have the same names.
template <typename Description>
ATOM Register(const Description& description) {
  // A negative cbWndExtra must be refused before the cast to size_t below, which would turn it
  // into an enormous size.
  if (description.lpszClassName == nullptr || description.lpfnWndProc == nullptr || description.cbWndExtra < 0) {
    return Fail<ATOM>(ERROR_INVALID_PARAMETER);
  }
  return Windows().AddClass({description.lpszClassName, GetCurrentProcessId(), description.lpfnWndProc,
                             ColorOfBrush(description.hbrBackground), static_cast<size_t>(description.cbWndExtra)});
}

// x alone decides whether the default origin is used, and width alone whether the default size is:
// CW_USEDEFAULT with y = 500 still gives (32, 32). The test has to come before clamping, because
// CW_USEDEFAULT is the smallest int and would turn into -32767 as a coordinate or 0 as an extent.
RECT InitialRect(int x, int y, int width, int height) {
  const POINT origin =
      x == CW_USEDEFAULT ? POINT{kDefaultPlace.left, kDefaultPlace.top} : POINT{Coordinate(x), Coordinate(y)};
  const SIZE size =
      width == CW_USEDEFAULT ? SIZE{Width(kDefaultPlace), Height(kDefaultPlace)} : SIZE{Extent(width), Extent(height)};
  return Moved({0, 0, size.cx, size.cy}, origin.x, origin.y);
}

HWND AddWindow(const WindowClass& windowClass, const CREATESTRUCTA& creation) {
  Window window;
  window.handle = NewHandle<HWND>();
  window.process = GetCurrentProcessId();
  window.thread = GetCurrentThreadId();
  window.windowClass = windowClass;
  window.title = creation.lpszName != nullptr ? creation.lpszName : "";
  window.rect = Moved({0, 0, creation.cx, creation.cy}, creation.x, creation.y);
  // WS_VISIBLE is left out of the stored style so that ShowWindow, at the end of creation, finds
  // the window hidden and sends the messages of a first appearance. For a child the menu argument
  // carries its identifier; other windows get 0.
  window.longs = {{GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(windowClass.procedure)},
                  {GWLP_HINSTANCE, reinterpret_cast<LONG_PTR>(creation.hInstance)},
                  {GWLP_USERDATA, 0},
                  {GWL_STYLE, creation.style & ~WS_VISIBLE},
                  {GWL_EXSTYLE, creation.dwExStyle},
                  {GWLP_ID, (creation.style & WS_CHILD) != 0 ? reinterpret_cast<LONG_PTR>(creation.hMenu) : 0}};
  // Makes one zeroed slot for each whole LONG_PTR of extra bytes: with 16 bytes and 8-byte values,
  // the keys are 0 and 8. SetWindowLongPtrA writes to existing keys only, so a slot not made here
  // cannot be set later. The GWL and GWLP keys are negative and cannot collide with these.
  for (size_t offset = 0; offset + sizeof(LONG_PTR) <= windowClass.extraBytes; offset += sizeof(LONG_PTR)) {
    window.longs[static_cast<int>(offset)] = 0;
  }
  // Read before the call below, because function arguments have no fixed order and the window
  // could already be moved from. The parent given for a window that is not a child is not passed
  // on to the tree.
  const bool isChild = window.HasStyle(WS_CHILD);
  return Windows().Add(std::move(window), isChild ? creation.hwndParent : nullptr);
}

// The result is optional because a window may have been destroyed by a handler since the caller
// last saw it. Flags start at 0, which in AnnouncePlace means both moved and sized.
std::optional<WINDOWPOS> PositionOf(HWND handle) {
  return Windows().With(handle, [](const Window& window) {
    const RECT& rect = window.rect;
    return std::optional(WINDOWPOS{window.handle, nullptr, rect.left, rect.top, Width(rect), Height(rect), 0});
  });
}

// Another thread's window hears only the outcome, so that a thread that is busy cannot hold up the caller.
void AnnouncePlace(WINDOWPOS position) {
  if (Queues().IsLocal(position.hwnd)) {
    // The message carries the address of this function's own parameter, which lives only until the
    // call returns.
    Queues().Send({position.hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position)});
    return;
  }
  if ((position.flags & SWP_NOMOVE) == 0)
    Queues().Notify({position.hwnd, WM_MOVE, 0, MAKELPARAM(position.x, position.y)});
  // The size travels by value, so no pointer has to outlive this call: 640 x 480 is packed as
  // 0x01E00280, width in the low half.
  if ((position.flags & SWP_NOSIZE) == 0) {
    Queues().Notify({position.hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(position.cx, position.cy)});
  }
}

void Activate(HWND window) {
  if (!Queues().IsLocal(window) || GetParent(window) != nullptr) return;
  // The new window is recorded before any message goes out, so a handler that activates it again
  // ends here instead of recursing.
  if (std::exchange(Queues().Input().active, window) == window) return;
  Queues().Send({window, WM_ACTIVATE, TRUE});
  SetFocus(window);
}

// Returns handles rather than a view of the list, because Destroy removes windows from the tree
// while its caller walks the result.
std::vector<HWND> ChildrenOf(HWND handle) {
  return Windows().With(handle, [](const Window& window) {
    std::vector<HWND> children;
    for (const Window* child : window.children) children.push_back(child->handle);
    return children;
  });
}

void Destroy(HWND handle) {
  // The first caller sets the mark and goes on. A handler that destroys the same window again
  // during WM_DESTROY finds it set and returns at once, so the messages are sent one time.
  if (!Windows().With(handle, [](Window& window) { return !std::exchange(window.beingDestroyed, true); })) return;
  Queues().Notify({handle, WM_DESTROY});
  // Parents hear WM_DESTROY before their children, and WM_NCDESTROY after the children are gone.
  // The list is fetched after the first message, so it reflects what the handler did. The window
  // stays in the tree until both messages are handled, which keeps its handle usable in them.
  for (HWND child : ChildrenOf(handle)) Destroy(child);
  Queues().Notify({handle, WM_NCDESTROY});
  Windows().Remove(handle);
  Win32::Current().gdi().OnWindowDestroyed(handle);
}

// A sign of 1 goes from client to screen, -1 back. With the client area at (100, 50), the point
// (10, 5) becomes (110, 55). In a mirrored window whose right edge is at 740, x = 10 becomes 730,
// and 730 becomes 10 again.
BOOL Translate(HWND handle, POINT& point, LONG sign) {
  return Windows().With(handle, [&](const Window& window) {
    // A mirrored client area's x runs leftwards from its right edge, the same way in both directions.
    const LONG x =
        window.IsMirrored() ? window.shape.client.right - point.x : point.x + sign * window.shape.client.left;
    point = {x, point.y + sign * window.shape.client.top};
    return TRUE;
  });
}

BOOL MarkForPaint(HWND handle, bool needsPaint) {
  return Windows().With(handle, [&](Window& window) {
    window.needsPaint = needsPaint;
    // Waiters are woken after the flag is set, so one that looks at the window again sees the new
    // value.
    Win32::Current().dispatcher().WakeWaiters();
    return TRUE;
  });
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* windowClass) { return Register(*windowClass); }

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) { return Register(*windowClass); }

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) { return Windows().RemoveClass(name); }

// Neither cursors nor icons are ever drawn, so the name will do for the handle.
HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }

HICON LoadIconA(HINSTANCE instance, LPCSTR name) { return LoadCursorA(instance, name); }

// Returns the count after the change; nested hides can take it below zero.
int ShowCursor(BOOL show) { return Queues().Input().cursorCount += show ? 1 : -1; }

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
  const std::optional<WindowClass> windowClass = Windows().FindClass(className);
  if (!windowClass) return Fail<HWND>(ERROR_CLASS_DOES_NOT_EXIST);

  const RECT rect = InitialRect(x, y, width, height);
  // The fields are given by position, and CREATESTRUCTA has height before width and y before x.
  // The rectangle is already resolved, so handlers see real numbers instead of CW_USEDEFAULT.
  CREATESTRUCTA creation = {
      parameter, instance,  menu,   parent, Height(rect), Width(rect), rect.top, rect.left, static_cast<LONG>(style),
      title,     className, exStyle};
  const HWND window = AddWindow(*windowClass, creation);
  if (window == nullptr) return Fail<HWND>(ERROR_INVALID_WINDOW_HANDLE);

  const auto creationAddress = reinterpret_cast<LPARAM>(&creation);
  // The window is in the tree by now, so handlers can use its handle. A zero from WM_NCCREATE
  // stops creation before WM_CREATE is sent; -1 from WM_CREATE stops it too. Either way the window
  // goes through Destroy and hears the closing messages.
  if (!SendMessageA(window, WM_NCCREATE, 0, creationAddress) ||
      SendMessageA(window, WM_CREATE, 0, creationAddress) == -1) {
    Destroy(window);
    return nullptr;
  }
  if (const auto position = PositionOf(window)) AnnouncePlace(*position);
  if ((style & WS_VISIBLE) != 0) ShowWindow(window, SW_SHOW);
  // Handlers ran during the announcement and the showing, and one of them may have destroyed the
  // window.
  return IsWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window) {
  // Only the thread that owns a window may destroy it. The error tells a window of another thread
  // from a handle that names none.
  if (!Queues().IsLocal(window)) return Fail(IsWindow(window) ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
  Destroy(window);
  return TRUE;
}

namespace {

// The window may change the size and place that maximising gives it, which its monitor's work area is at first.
void Maximize(HWND window) {
  MONITORINFO monitor = {.cbSize = sizeof monitor};
  if (!GetMonitorInfoA(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  MINMAXINFO limits = {.ptMaxSize = {Width(work), Height(work)}, .ptMaxPosition = {work.left, work.top}};
  // The handler writes its changes into limits, which is read afterwards. Values out of range are
  // clamped later, in SetWindowPos.
  Queues().Send({window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits)});
  Windows().With(window, [&](Window& each) {
    // Maximising a window twice must not overwrite the saved place with the maximised one, or
    // Restore would have nothing to go back to.
    if (!each.HasStyle(WS_MAXIMIZE)) each.normalRect = each.rect;
    each.longs[GWL_STYLE] |= WS_MAXIMIZE;
    each.maxPosition = limits.ptMaxPosition;
    return TRUE;
  });
  SetWindowPos(window, HWND_TOP, limits.ptMaxPosition.x, limits.ptMaxPosition.y, limits.ptMaxSize.x, limits.ptMaxSize.y,
               SWP_SHOWWINDOW);
}

// Gives a maximised window back its place from before.
bool Restore(HWND window) {
  std::optional<RECT> normal;
  Windows().With(window, [&](Window& each) {
    // normal stays empty for a window that is not maximised. Restore then reports false, and
    // ShowWindow carries on with an ordinary show.
    if (!each.HasStyle(WS_MAXIMIZE)) return TRUE;
    each.longs[GWL_STYLE] &= ~LONG_PTR{WS_MAXIMIZE};
    normal = each.normalRect;
    return TRUE;
  });
  if (!normal) return false;
  // Called outside the callback, because it sends messages and looks the window up itself.
  SetWindowPos(window, HWND_TOP, normal->left, normal->top, Width(*normal), Height(*normal), SWP_SHOWWINDOW);
  return true;
}

}  // namespace

BOOL ShowWindow(HWND window, int command) {
  // This is the window's own style bit and takes no account of hidden ancestors, unlike
  // IsWindowVisible. It is also the return value, so it is read before anything changes.
  const bool wasVisible = (GetWindowLongPtrA(window, GWL_STYLE) & WS_VISIBLE) != 0;
  const bool show = command != SW_HIDE;
  if (show != wasVisible) Queues().Notify({window, WM_SHOWWINDOW, show});
  if (command == SW_MAXIMIZE) {
    Maximize(window);
    return wasVisible;
  }
  if ((command == SW_RESTORE || command == SW_SHOWNORMAL) && Restore(window)) return wasVisible;

  // SW_SHOW raises the window to the top and may activate it. Hiding, and SW_SHOWNOACTIVATE, leave
  // both the stacking order and the active window alone.
  const UINT flags = (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | kKeepPlace |
                     (!show || command == SW_SHOWNOACTIVATE ? SWP_NOZORDER | SWP_NOACTIVATE : 0);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);

  // Programs count on a first WM_SIZE when the window appears, after they have made their context current.
  const std::optional<WINDOWPOS> position = PositionOf(window);
  // The call above kept the size, so it announced none; this message is sent separately. The place
  // is fetched anew because a handler may have changed it or destroyed the window.
  if (position && show && !wasVisible) {
    Queues().Notify({window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(position->cx, position->cy)});
  }
  return wasVisible;
}

BOOL GetWindowPlacement(HWND handle, WINDOWPLACEMENT* placement) {
  // The caller must fill in length before the call, even though the rest of the structure is
  // output.
  if (placement->length != sizeof *placement) return Fail(ERROR_INVALID_PARAMETER);
  return Windows().With(handle, [&](const Window& window) {
    const bool maximized = window.HasStyle(WS_MAXIMIZE);
    *placement = {.length = sizeof *placement,
                  .flags = 0,
                  .showCmd = static_cast<UINT>(maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL),
                  .ptMinPosition = {-1, -1},
                  .ptMaxPosition = window.maxPosition,
                  .rcNormalPosition = maximized ? window.normalRect : window.rect};
    return TRUE;
  });
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int width, int height, UINT flags) {
  WINDOWPOS wanted = {window, after, x, y, width, height, flags};
  // The handler may edit the proposal, and the steps below read wanted rather than the parameters
  // so that its edits count.
  if (Queues().IsLocal(window)) Queues().Send({window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wanted)});

  // Taken after the handler has run, so a move that it made itself is not mistaken for part of
  // this one.
  const std::optional<WINDOWPOS> before = PositionOf(window);
  // Clamping happens here, after the handler, so that its values are limited as well.
  Windows().Place({window, wanted.hwndInsertAfter, Coordinate(wanted.x), Coordinate(wanted.y), Extent(wanted.cx),
                   Extent(wanted.cy), wanted.flags});
  std::optional<WINDOWPOS> now = PositionOf(window);
  if (!before || !now) return FALSE;

  now->flags = wanted.flags;
  // The flags now tell what really changed, whatever was asked for. Going from (32, 32) to (100,
  // 32) at the same size adds SWP_NOSIZE, and a window of another thread then hears WM_MOVE alone.
  if (now->x == before->x && now->y == before->y) now->flags |= SWP_NOMOVE;
  if (now->cx == before->cx && now->cy == before->cy) now->flags |= SWP_NOSIZE;
  // Visibility is tested after Place has applied the show or hide flag, so a window that has just
  // been hidden is not activated.
  if ((wanted.flags & SWP_NOACTIVATE) == 0 && IsWindowVisible(window)) Activate(window);
  AnnouncePlace(*now);
  return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Leaving out SWP_NOZORDER and SWP_NOACTIVATE is what raises the window and lets SetWindowPos
// activate it.
BOOL SetForegroundWindow(HWND window) { return SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kKeepPlace); }

HWND SetFocus(HWND window) {
  // The focus changes before either window is told, so handlers already find the new state, and
  // setting the same focus again inside one ends at the next line. The loser is told first. Either
  // handle may be null or name a window that is gone, hence the IsWindow tests.
  const HWND previous = std::exchange(Queues().Input().focus, window);
  if (previous == window) return previous;
  if (IsWindow(previous)) Queues().Notify({previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window)});
  if (IsWindow(window)) Queues().Notify({window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous)});
  return previous;
}

HWND GetActiveWindow() {
  const HWND active = Queues().Input().active;
  // The recorded handle can outlive its window, so it is checked before it is handed out.
  return IsWindow(active) ? active : nullptr;
}

HWND GetParent(HWND handle) {
  // The parent is used without a test, so a window found by handle must have one. Activate relies
  // on a null result for a top-level window.
  return Windows().With(handle, [](const Window& window) { return window.parent->handle; });
}

BOOL IsWindow(HWND window) { return Windows().ShapeOf(window).has_value(); }

BOOL IsWindowVisible(HWND handle) {
  return Windows().With(handle, [](const Window& window) {
    const Window* each = &window;
    while (each->parent != nullptr && each->HasStyle(WS_VISIBLE)) each = each->parent;
    // The walk stops early at a hidden window, which still has a parent, and the answer is FALSE.
    // Reaching the root, which has none, means that the window and its ancestors are visible. A
    // visible child in a hidden parent therefore counts as not visible.
    return each->parent == nullptr;
  });
}

DWORD GetWindowThreadProcessId(HWND handle, LPDWORD processId) {
  return Windows().With(handle, [&](const Window& window) {
    if (processId != nullptr) *processId = window.process;
    return window.thread;
  });
}

int GetClassNameA(HWND handle, LPSTR name, int capacity) {
  // A negative capacity would become a huge span size, so it is raised to 0 first.
  const std::span buffer(name, std::max(capacity, 0));
  return Windows().With(handle, [&](const Window& window) { return CopyText(window.windowClass.name, buffer); });
}

BOOL SetWindowTextA(HWND handle, LPCSTR text) {
  // The calling thread's own window gets WM_SETTEXT and can react to it; for another thread's
  // window the title is stored directly, without waiting for that thread.
  if (Queues().IsLocal(handle))
    return static_cast<BOOL>(SendMessageA(handle, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
  return SetTitle(handle, text);
}

BOOL sim::SetTitle(HWND handle, LPCSTR text) {
  return Windows().With(handle, [&](Window& window) {
    // A null text clears the title; assigning a null pointer to a std::string would be undefined.
    window.title = text != nullptr ? text : "";
    return TRUE;
  });
}

int GetWindowTextA(HWND handle, LPSTR text, int capacity) {
  const std::span buffer(text, std::max(capacity, 0));
  // Reads the stored title and sends no WM_GETTEXT, so a window procedure that answers that
  // message is not asked.
  return Windows().With(handle, [&](const Window& window) { return CopyText(window.title, buffer); });
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index) {
  return Windows().With(handle, [&](const Window& window) {
    const LONG_PTR* value = FindIn(window.longs, index);
    return value != nullptr ? *value : Fail<LONG_PTR>(ERROR_INVALID_INDEX);
  });
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR newValue) {
  return Windows().With(handle, [&](Window& window) {
    // Other processes may read these values but not change them, since they include the window
    // procedure's address.
    if (window.process != GetCurrentProcessId()) return Fail<LONG_PTR>(ERROR_ACCESS_DENIED);
    LONG_PTR* value = FindIn(window.longs, index);
    // The old value is returned, and it may itself be 0, so a zero result alone does not prove
    // failure. Storing a style here sends no message and moves nothing.
    return value != nullptr ? std::exchange(*value, newValue) : Fail<LONG_PTR>(ERROR_INVALID_INDEX);
  });
}

LONG GetWindowLongA(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrA(window, index)); }

LONG SetWindowLongA(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

BOOL GetWindowRect(HWND handle, LPRECT rect) {
  return Windows().With(handle, [&](const Window& window) {
    *rect = window.shape.client;
    return TRUE;
  });
}

BOOL GetClientRect(HWND window, LPRECT rect) {
  // Shifts the rectangle to the origin: (100, 50, 740, 530) becomes (0, 0, 640, 480). If the
  // window is not found, the shift is skipped.
  return GetWindowRect(window, rect) && OffsetRect(rect, -rect->left, -rect->top);
}

BOOL ClientToScreen(HWND window, LPPOINT point) { return Translate(window, *point, 1); }

BOOL ScreenToClient(HWND window, LPPOINT point) { return Translate(window, *point, -1); }

// A window is either wholly in need of painting or not at all.
BOOL InvalidateRect(HWND window, const RECT*, BOOL) { return MarkForPaint(window, true); }

BOOL ValidateRect(HWND window, const RECT*) { return MarkForPaint(window, false); }

BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL) {
  const bool waiting = Windows().With(handle, [](const Window& window) { return window.needsPaint; });
  // The caller's rectangle is empty unless painting is due, and then it covers the whole client
  // area. Asking does not clear the mark.
  if (rect != nullptr) *rect = {};
  if (!waiting) return FALSE;
  if (rect != nullptr) GetClientRect(handle, rect);
  return TRUE;
}

BOOL UpdateWindow(HWND handle) {
  // The mark is not cleared here; BeginPaint does that when the handler calls it.
  if (Windows().With(handle, [](const Window& window) { return window.needsPaint; }))
    Queues().Notify({handle, WM_PAINT});
  return IsWindow(handle);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  *paint = {};
  // The mark is cleared before painting starts, so an InvalidateRect made during the painting sets
  // it again and is not lost. If the window is gone, hdc stays null.
  if (ValidateRect(window, nullptr) && GetClientRect(window, &paint->rcPaint)) paint->hdc = GetDC(window);
  return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) { return ReleaseDC(window, paint->hdc); }

BOOL IntersectRect(LPRECT result, const RECT* first, const RECT* second) {
  // The overlap is computed before the result is written, so result may point to one of the
  // inputs. Rectangles that merely touch, such as 0 to 10 and 10 to 20, have nothing in common and
  // give FALSE.
  const Region common = Region(*first) & Region(*second);
  *result = common.Bounds();
  return !common.IsEmpty();
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  *rect = Moved(*rect, dx, dy);
  return TRUE;
}
