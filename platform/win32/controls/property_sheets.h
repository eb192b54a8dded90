// What the platform's own tools need to know of a property sheet.
#pragma once

#include <windows.h>

#include <vector>

namespace sim {

inline constexpr WORD kSheetTabs = 0x3020;
inline constexpr WORD kApplyButton = 0x3021;

// The windows of the sheet's pages, null for those not made yet.
std::vector<HWND> SheetPages(HWND sheet);
// Whether OK or Cancel has closed the sheet (a modeless one stays until it is destroyed).
bool IsSheetClosed(HWND sheet);
// Whether a page has asked the sheet to restart Windows or the system.
bool SheetAskedToRestart(HWND sheet);

}  // namespace sim
