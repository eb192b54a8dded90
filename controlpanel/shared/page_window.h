// Small window helpers that the pages share.
#pragma once

#include <windows.h>

#include <string>

namespace zrv::page {

// The item's window rectangle in the dialog's client coordinates; empty when there is no such item.
RECT ItemRectInClient(HWND dialog, int item);
// Makes a tab control answer its background-erase message as done without drawing, so that the banner behind it
// shows through. Subclassing twice does nothing more.
void SubclassEraselessTab(HWND tab);
// A resource string of the page's resource library, or empty.
std::string ResourceString(UINT id);
// The help file "<Windows>\Help\<string>", or empty when the file does not exist.
std::string PageHelpFile(UINT nameString);

}  // namespace zrv::page
