// The rules that keep windows inside one half of a desktop that our display spans across two screens.
#pragma once

#include <optional>

#include "setup/zrvhook/hook_state.h"

namespace zrv::hook {

// Whether the size is one of the double modes, and if so whether its halves lie side by side.
std::optional<bool> SpannedModeIsSideBySide(int width, int height);

// Whether the rules apply in the calling process; sets `spanSideBySide` from the mode.
bool HookIsSpannedDesktop();
bool HookIsInSecondHalf(POINT point);

// The half that a maximised window fills: the one the point lies in, or the one the window was last maximised in.
std::optional<RECT> HookComputeMaximizedRect(HWND window, std::optional<POINT> point);
// An ordinary window's rectangle fitted into one half, when that moves or sizes it.
std::optional<RECT> HookComputePlacement(const RECT& rect);
// A pop-up window that straddles the halves, centred in the half that "Reports" names.
std::optional<RECT> HookCenterInChosenHalf(HWND window, const RECT& rect);

}  // namespace zrv::hook
