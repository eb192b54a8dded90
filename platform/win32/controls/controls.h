// The system's control classes. Each control keeps its state in an object that its window owns; the state of every
// kind can be read back, so that a picture of a dialog shows what a person would see.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace sim {

class WindowManager;

struct ControlState {
  virtual ~ControlState() = default;
  HFONT font = nullptr;
};

struct ButtonState : ControlState {
  WPARAM check = BST_UNCHECKED;
  bool pushed = false;
};

struct EditState : ControlState {
  size_t limit = 0;  // None when 0.
};

struct PictureState : ControlState {
  HANDLE image = nullptr;
  bool ownsImage = false;  // A bitmap static's own picture, named by its text, which goes with the control.
};

struct ListItem {
  std::string text;
  LPARAM data = 0;
};

// Combo boxes and list boxes.
struct ItemListState : ControlState {
  std::vector<ListItem> items;
  int selection = -1;
  size_t limit = 0;
};

struct TrackBarState : ControlState {
  int minimum = 0;
  int maximum = 100;
  int position = 0;
  int line = 1;
  int page = 20;
  int ticFrequency = 1;
};

struct TabState : ControlState {
  std::vector<ListItem> tabs;
  int selection = -1;
};

struct TreeNode {
  std::string text;
  LPARAM data = 0;
  UINT state = 0;
  int image = 0;  // In the tree's image list, shown while the item is not selected.
  int selectedImage = 0;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;
};

struct TreeState : ControlState {
  TreeNode root;
  TreeNode* selection = nullptr;
  HIMAGELIST images = nullptr;  // The tree's normal images; it does not own them.
};

struct ListViewRow {
  std::vector<std::string> texts;
  LPARAM data = 0;
  UINT state = 0;
};

struct ListViewState : ControlState {
  std::vector<std::pair<std::string, int>> columns;  // Heading and width.
  std::vector<ListViewRow> rows;
};

// The state of a control of the system's classes, or null for any other window.
ControlState* StateOf(HWND control);
template <typename State>
State* StateOf(HWND control) {
  return dynamic_cast<State*>(StateOf(control));
}

// The children of a window in their order for the keyboard: the foremost first, which for a dialog is the order of
// its template.
std::vector<HWND> ChildrenInOrder(HWND parent);

// Makes the control classes, which every process may use.
void AddControlClasses(WindowManager& windows);

// The height of a tab control's row of labels; the pages lie below it.
inline constexpr int kTabRowHeight = 20;

}  // namespace sim
