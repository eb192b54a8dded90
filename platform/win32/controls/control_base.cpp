/*
 * Finds a control's state through its window and carries the small exchanges that controls have
 * with programs and parents: numbers, styles, notifications, texts and fonts. A procedure calls
 * Attach first, and StateOf then finds the state again at later messages. Command and Notify send
 * rather than post, so the parent has answered before they return.
 */
#include "platform/win32/controls/control_base.h"

#include "platform/win32/win32.h"

namespace sim {

// The window keeps the ownership: the pointer is good only as long as the window holds this state.
ControlState* StateOf(HWND control) {
  return Win32::Current().windows().With(control, [](Window& window) { return window.control.get(); });
}

void Attach(HWND control, std::shared_ptr<ControlState> state) {
  Win32::Current().windows().With(control, [&](Window& window) {
    window.control = std::move(state);
    return true;
  });
}

int ControlId(HWND control) { return static_cast<int>(GetWindowLongPtrA(control, GWLP_ID)); }

DWORD StyleOf(HWND control) { return static_cast<DWORD>(GetWindowLongPtrA(control, GWL_STYLE)); }

void Command(HWND control, WORD code) {
  const HWND parent = GetParent(control);
  if (parent == nullptr) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(ControlId(control), code), reinterpret_cast<LPARAM>(control));
}

LRESULT Notify(HWND control, NMHDR& header, UINT code) {
  // Filled in before the parent is looked for, so the caller's header is complete even without a
  // parent.
  header = {control, static_cast<UINT_PTR>(ControlId(control)), code};
  const HWND parent = GetParent(control);
  if (parent == nullptr) return 0;
  return SendMessageA(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

std::string TextArgument(LPARAM text) { return text != 0 ? reinterpret_cast<const char*>(text) : ""; }

LRESULT CopyOut(const std::string& text, LPARAM buffer, WPARAM capacity) {
  if (buffer == 0 || capacity == 0) return 0;
  return CopyText(text, std::span(reinterpret_cast<char*>(buffer), capacity));
}

std::optional<LRESULT> FontMessage(ControlState& state, UINT message, WPARAM wParam) {
  if (message == WM_SETFONT) {
    state.font = reinterpret_cast<HFONT>(wParam);
    return 0;
  }
  if (message == WM_GETFONT) return reinterpret_cast<LRESULT>(state.font);
  // Differs from the 0 that WM_SETFONT answers: the caller goes on with its own handling only when
  // there is no value.
  return std::nullopt;
}

std::vector<HWND> ChildrenInOrder(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

}  // namespace sim
