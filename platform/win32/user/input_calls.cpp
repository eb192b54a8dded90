// Focus, capture, enabling, the relations of windows, system colours, rectangles, help and clipboard format names.
#include <commctrl.h>
#include <winuser_placement.h>

#include "platform/win32/user/help_requests.h"
#include "platform/win32/win32.h"

using namespace sim;

namespace {

WindowManager& Windows() { return Win32::Current().windows(); }
Messages& Queues() { return Win32::Current().messages(); }

}  // namespace

HelpRequests& HelpRequests::Of() { return Win32::Current().help(); }

COLORREF sim::SystemColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    case COLOR_HIGHLIGHT: return RGB(0x0A, 0x24, 0x6A);
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_BTNHIGHLIGHT: return RGB(0xFF, 0xFF, 0xFF);
    case COLOR_BTNFACE: return RGB(0xD4, 0xD0, 0xC8);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT: return RGB(0x80, 0x80, 0x80);
    case COLOR_APPWORKSPACE: return RGB(0x80, 0x80, 0x80);
    case COLOR_3DDKSHADOW: return RGB(0x40, 0x40, 0x40);
    default: return RGB(0xC0, 0xC0, 0xC0);
  }
}

// An index outside the table gives black, 0, while one inside it that SystemColor does not list
// gives the grey of its default case.
DWORD GetSysColor(int index) { return index >= 0 && index < kSystemColorCount ? SystemColor(index) : 0; }

HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= kSystemColorCount) return nullptr;
  // The handle is the index plus one, the form in which Windows also takes a system colour as a
  // class background. The addition keeps index 0 apart from a null brush: COLOR_WINDOW, 5, becomes
  // 6.
  return static_cast<HBRUSH>(ULongToHandle(static_cast<ULONG>(index + 1)));
}

int GetWindowTextLengthA(HWND handle) {
  return Windows().With(handle, [](const Window& window) { return static_cast<int>(window.title.size()); });
}

HWND GetWindow(HWND handle, UINT relation) {
  return Windows().With(handle, [&](const Window& window) -> HWND {
    // The front of the list is the first child, and GW_HWNDNEXT walks from there towards the back.
    // Either end of the list gives null without an error.
    if (relation == GW_CHILD) return window.children.empty() ? nullptr : window.children.front()->handle;
    if (relation != GW_HWNDNEXT && relation != GW_HWNDPREV) return Fail<HWND>(ERROR_INVALID_PARAMETER);
    const auto& siblings = window.parent->children;
    const auto self = std::ranges::find(siblings, &window);
    if (relation == GW_HWNDNEXT) return std::next(self) == siblings.end() ? nullptr : (*std::next(self))->handle;
    return self == siblings.begin() ? nullptr : (*std::prev(self))->handle;
  });
}

BOOL EnableWindow(HWND window, BOOL enable) {
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  const bool wasDisabled = (style & WS_DISABLED) != 0;
  // Nothing is sent when the state already fits: for a disabled window and enable FALSE both sides
  // of the comparison are true. The result is the state before the call, so TRUE means that the
  // window was disabled.
  if (!IsWindow(window) || wasDisabled == !enable) return wasDisabled;
  Windows().With(window, [&](Window& each) {
    return each.longs[GWL_STYLE] = (style & ~WS_DISABLED) | (enable ? 0 : WS_DISABLED);
  });
  // A disabled window must not keep the keyboard. Input() belongs to the calling thread, so this
  // looks at that thread's focus alone.
  if (!enable && Queues().Input().focus == window) SetFocus(nullptr);
  Queues().Notify({window, WM_ENABLE, static_cast<WPARAM>(enable != FALSE)});
  InvalidateRect(window, nullptr, TRUE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  return IsWindow(window) && (GetWindowLongPtrA(window, GWL_STYLE) & WS_DISABLED) == 0;
}

BOOL IsChild(HWND parent, HWND window) {
  // The walk starts at the parent, so a window is not its own child, while grandchildren at any
  // depth count.
  for (HWND each = GetParent(window); each != nullptr; each = GetParent(each)) {
    if (each == parent) return TRUE;
  }
  return FALSE;
}

HWND GetFocus() {
  const HWND focus = Queues().Input().focus;
  // The stored handle can outlive its window, so it is checked on reading.
  return IsWindow(focus) ? focus : nullptr;
}

HWND SetCapture(HWND window) {
  // The new capture is stored before the old window hears of it, so a handler that calls
  // GetCapture already sees the new one. Capturing the same window again sends nothing.
  const HWND previous = std::exchange(Queues().Input().capture, window);
  if (previous != nullptr && previous != window && IsWindow(previous)) {
    Queues().Notify({previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window)});
  }
  return IsWindow(previous) ? previous : nullptr;
}

BOOL ReleaseCapture() {
  const HWND previous = std::exchange(Queues().Input().capture, nullptr);
  if (previous != nullptr && IsWindow(previous)) Queues().Notify({previous, WM_CAPTURECHANGED, 0, 0});
  return TRUE;
}

HWND GetCapture() {
  const HWND capture = Queues().Input().capture;
  return IsWindow(capture) ? capture : nullptr;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  *rect = {left, top, right, bottom};
  return TRUE;
}

BOOL InflateRect(LPRECT rect, int dx, int dy) {
  *rect = {rect->left - dx, rect->top - dy, rect->right + dx, rect->bottom + dy};
  return TRUE;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  // The right and bottom edges lie outside: a rectangle from 0 to 10 holds 9 but not 10.
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

BOOL WinHelpA(HWND window, LPCSTR helpFile, UINT command, ULONG_PTR data) {
  // HELP_QUIT may come without a file, which is then recorded as an empty name.
  if (command != HELP_QUIT && helpFile == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  HelpRequests::Of().Add({window, helpFile != nullptr ? helpFile : "", command, data});
  return TRUE;
}

UINT RegisterClipboardFormatA(LPCSTR name) {
  if (name == nullptr || *name == '\0') return Fail<UINT>(ERROR_INVALID_PARAMETER);
  // Clipboard formats and window messages draw on one table of names, so a name registered through
  // both calls gets the same number.
  return Queues().Register(name);
}

void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* controls) {
  return controls != nullptr && controls->dwSize == sizeof *controls;
}

BOOL GetCursorPos(LPPOINT point) {
  *point = Queues().Cursor();
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // This stores the position and sends no mouse message.
  Queues().MoveCursor({x, y});
  return TRUE;
}
