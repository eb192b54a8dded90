// The pages of zrvpadj: AdjustPage moves and sizes the image of an analogue display and sets its sync options
// through the miniport's display adjustments, beside the gamma controls; GammaPage has the gamma controls alone.
#pragma once

#include <pagekit.h>

namespace zrv::page {

pagekit::PropertyPage* NewAdjustPage();
pagekit::PropertyPage* NewGammaPage();

// The step buttons' bitmaps in zrvpadj's own module, enabled and disabled for each button, from this number on.
inline constexpr WORD kFirstStepBitmap = 1251;
inline constexpr WORD kLastStepBitmap = 1266;

}  // namespace zrv::page
