/*
 * Works controls by sending them the messages that a person's input would cause. UseControl picks
 * the action by the window's class and takes the value as text for an edit field or as a whole
 * number for lists, tabs, trees and track bars. Buttons and edit fields are worked here by
 * messages; the other classes go on to the Choose and Drag functions.
 */
#include "platform/win32/controls/person.h"

#include <charconv>

#include "platform/win32/controls/control_base.h"

namespace sim {
namespace {

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::optional<int> NumberOf(const std::string& text) {
  // The whole text must be a number: "12" gives 12 and "-1" gives -1, but "12a", " 12" and an
  // empty text give nothing.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The tree's items in the order that they are shown, parents before their children.
void Flatten(const TreeNode& node, std::vector<const TreeNode*>& items) {
  for (const auto& child : node.children) {
    items.push_back(child.get());
    Flatten(*child, items);
  }
}

}  // namespace

// A person presses and releases the mouse button over the middle of the control, where its face is; a disabled
// control takes no mouse input.
void ClickButton(HWND button) {
  if (!IsWindowEnabled(button)) return;
  RECT client{};
  GetClientRect(button, &client);
  const LPARAM middle = MAKELPARAM((client.left + client.right) / 2, (client.top + client.bottom) / 2);
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  SendMessageA(button, WM_LBUTTONUP, 0, middle);
}

void TypeText(HWND edit, const std::string& text) {
  SetFocus(edit);
  // The length is read once, and one backspace is sent for each character counted.
  for (int length = GetWindowTextLengthA(edit); length > 0; --length) SendMessageA(edit, WM_CHAR, VK_BACK, 0);
  // Without the cast, a character from 0x80 up could be widened to a negative value.
  for (char character : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(character), 0);
}

bool UseControl(HWND control, const std::string& value) {
  if (!IsWindowEnabled(control)) return false;
  const std::string kind = ClassOf(control);
  const std::optional<int> number = NumberOf(value);
  const auto is = [&](const char* name) { return lstrcmpiA(kind.c_str(), name) == 0; };
  if (is(WC_BUTTONA)) {
    ClickButton(control);
    return true;
  }
  if (is(WC_EDITA)) {
    TypeText(control, value);
    return true;
  }
  // The classes below need an index or a position, so a value that is no number stops here.
  if (!number) return false;
  if (is(WC_COMBOBOXA) || is(WC_LISTBOXA)) {
    ChooseListItem(control, *number, is(WC_COMBOBOXA));
  } else if (is(WC_TABCONTROLA)) {
    ChooseTab(control, *number);
  } else if (is(TRACKBAR_CLASSA)) {
    DragTrackBar(control, *number);
  } else if (is(WC_LISTVIEWA)) {
    ChooseListViewRow(control, *number);
  } else if (is(WC_TREEVIEWA)) {
    auto* state = StateOf<TreeState>(control);
    std::vector<const TreeNode*> items;
    // Items in closed branches count too; without a state the list stays empty and any number is
    // refused.
    if (state != nullptr) Flatten(state->root, items);
    if (*number < 0 || *number >= static_cast<int>(items.size())) return false;
    ChooseTreeItem(control, reinterpret_cast<HTREEITEM>(const_cast<TreeNode*>(items[static_cast<size_t>(*number)])));
  } else {
    return false;
  }
  return true;
}

}  // namespace sim
