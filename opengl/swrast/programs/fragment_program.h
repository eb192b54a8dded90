// Running the bound fragment program on the fragments of a span, in place of texturing, colour sum and fog.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// Whether an enabled fragment program takes over the colour of fragments.
bool SwRunsFragmentProgram(const GlContext& ctx);

// The coordinate sets that the rasteriser interpolates for the program, beyond the textured units.
uint32_t SwFragmentProgramCoordSets(const GlContext& ctx);

// The span stage: computes each live fragment's colour, and kills those that KIL discards.
bool SwSpanFragmentProgram(GlContext& ctx);

}  // namespace zrv::gl
