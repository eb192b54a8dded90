// The one kind of draw that the simulated 3D engine turns into pixels.
#pragma once

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/draw.h"

namespace sim {

// A plain rectangle is given in window coordinates with its sides along the axes, is flat or shows one texture (on the
// second generation as its stages colour it), and replaces what it covers: no blending, fog, stipple, test that could
// fail, or stencil operation other than keeping the value or replacing it. False for any other draw.
bool RasteriseIfPlainRectangle(Chip& chip, const Draw& draw);

}  // namespace sim
