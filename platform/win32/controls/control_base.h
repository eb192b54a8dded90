// What every control procedure of the system's classes does alike.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/win32/controls/controls.h"

namespace sim {

// Gives the window its state when it is made.
void Attach(HWND control, std::shared_ptr<ControlState> state);

int ControlId(HWND control);
DWORD StyleOf(HWND control);
// Tells the parent: WM_COMMAND with the control's number and the code.
void Command(HWND control, WORD code);
// Tells the parent: WM_NOTIFY with the record, whose header it fills in first. Answers the parent's reply.
LRESULT Notify(HWND control, NMHDR& header, UINT code);
std::string TextArgument(LPARAM text);
// Copies as much as fits with a terminator into a caller's buffer of that many characters.
LRESULT CopyOut(const std::string& text, LPARAM buffer, WPARAM capacity);

// What every control does alike with its font; nothing for another message.
std::optional<LRESULT> FontMessage(ControlState& state, UINT message, WPARAM wParam);

// The procedures of the classes.
WNDPROC ButtonClassProcedure();
WNDPROC StaticClassProcedure();
WNDPROC EditClassProcedure();
WNDPROC ComboBoxClassProcedure();
WNDPROC ListBoxClassProcedure();
WNDPROC TrackBarClassProcedure();
WNDPROC TabClassProcedure();
WNDPROC TreeClassProcedure();
WNDPROC ListViewClassProcedure();

}  // namespace sim
