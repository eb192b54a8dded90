// Running the bound fragment program on the fragments of a span, in place of texturing, colour sum and fog.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/span.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// Whether an enabled fragment program takes over the colour of fragments.
bool SwRunsFragmentProgram(const GlContext& ctx);

// The coordinate sets that the rasteriser interpolates for the program, beyond the textured units.
uint32_t SwFragmentProgramCoordSets(const GlContext& ctx);

// The span stage: computes each live fragment's colour, and kills those that KIL discards.
bool SwSpanFragmentProgram(GlContext& ctx);

// For a fragment that takes all but its position from one vertex, as a point's do: its colour in frame-buffer units,
// or false when KIL discards it.
bool SwShadeVertexFragment(const GlContext& ctx, const SwVertex& vertex, PixelPosition device, Color& color);

}  // namespace zrv::gl
