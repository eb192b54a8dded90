// Swapping a full-screen window by moving the display start instead of copying.
#pragma once

#include "common/qbx.h"

namespace zrv::gl {

struct Drawable;

// After a change of the window or the display: enters or leaves page-flip mode.
void KifEvaluatePageFlipping(Drawable& drawable);
// The swap of a flippable drawable. The timestamp may be null.
void KifFlipBuffers(Drawable& drawable, Timestamp* submitted);
// Returns to copy swaps, showing the surface that was on the screen before. Answers whether the mode was on.
bool KifUnflipPrimary(Drawable& drawable);

// On the current context's drawable. Intervals are clamped to 0 and 1.
bool KifSetSwapInterval(int interval);
int KifGetSwapInterval();

}  // namespace zrv::gl
