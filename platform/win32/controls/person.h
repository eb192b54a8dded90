// The person at the screen: what a click, a key or a choice in a control does, with the notifications that follow.
// Tests and zrvsim drive dialogs and pages through these, as a page's user would.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace sim {

// A button's click: its press and release over the middle of the button.
void ClickButton(HWND button);
// Replaces an edit field's text as typing would, one character at a time.
void TypeText(HWND edit, const std::string& text);
// Picks an item of a combo box or list box, a tab, an item of a tree, a row of a list view or a track bar's position.
void ChooseListItem(HWND list, int index, bool combo);
void ChooseTab(HWND tabs, int index);
void ChooseTreeItem(HWND tree, HTREEITEM item);
void ChooseListViewRow(HWND list, int row);
void DragTrackBar(HWND bar, int position);

// Does what suits the control's class: a button is clicked, an edit field gets the text, any list or a track bar
// takes the number. Answers false when the value does not suit the control.
bool UseControl(HWND control, const std::string& value);

}  // namespace sim
