// Small window helpers that the pages share.
#pragma once

#include <windows.h>

#include <winuser_feedback.h>

#include <optional>
#include <string>

namespace zrv::page {

// Whether the dialog is laid out from right to left (its language is written that way).
bool PageLaysOutRightToLeft(HWND dialog);
// The item's window rectangle in the dialog's client coordinates; empty when there is no such item. On a dialog laid
// out from right to left the mapped corners come out with left beyond right, so the two are exchanged.
RECT ItemRectInClient(HWND dialog, int item);
// Makes a tab control answer its background-erase message as done without drawing, so that the banner behind it
// shows through. Subclassing twice does nothing more.
void SubclassEraselessTab(HWND tab);
// Inserts a tab with the label at the index of the tab control.
void PageInsertTab(HWND tabs, int index, std::string label);
// Puts the wait cursor up for the length of a scope.
class PageWaitCursor {
 public:
  PageWaitCursor() : before_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  PageWaitCursor(const PageWaitCursor&) = delete;
  PageWaitCursor& operator=(const PageWaitCursor&) = delete;
  ~PageWaitCursor() { SetCursor(before_); }

 private:
  HCURSOR before_;
};

// A resource string of the page's resource library, or empty.
std::string ResourceString(UINT id);
// The text with its first "%1" replaced by the argument.
std::string WithArgument(const std::string& format, const std::string& argument);
// The decimal number of a text, or nothing for one that is not a whole number.
std::optional<long> NumberOf(const std::string& text);
// The help file "<Windows>\Help\<string>", or empty when the file does not exist.
std::string PageHelpFile(UINT nameString);

// Where pop-up help was asked for: the window clicked and the mouse position of WM_CONTEXTMENU, or the item and point
// that a WM_HELP request names. Nothing for a help message without its request.
struct PageHelpRequest {
  HWND window;
  POINT point;
};
std::optional<PageHelpRequest> PageHelpRequestOf(UINT message, WPARAM wParam, LPARAM lParam);
// Opens the pop-up help of the topic (plus the page's base) for the request; topic 0 or no help file opens nothing.
void PageShowHelpTopic(const PageHelpRequest& request, const std::string& helpFile, DWORD topic, int base);

}  // namespace zrv::page
