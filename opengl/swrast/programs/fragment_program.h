// Running the fragment program in force on the fragments of a span, in place of texturing and colour sum: an ARB
// fragment program, parsed or given as IL tokens, or else a GL_ZRV_fragment_shader shader.
#pragma once

#include <cstdint>

#include "opengl/state/buffer_record.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// Whether a program takes over the colour of fragments.
bool SwRunsFragmentProgram(const GlContext& ctx);

// Whether it gives fragments depths of its own, which SwSpanFragmentProgram leaves in the span's `depths`.
bool SwProgramWritesDepth(const GlContext& ctx);

// The coordinate sets that the rasteriser interpolates for the program, beyond the textured units.
uint32_t SwFragmentProgramCoordSets(const GlContext& ctx);

// The span stage: computes each live fragment's colour, and kills those that the program discards.
bool SwSpanFragmentProgram(GlContext& ctx);

// For a fragment that takes all but its position from one vertex, as a point's do: its colour in frame-buffer units
// and its depth, or false when the program discards it.
bool SwShadeVertexFragment(const GlContext& ctx, const SwVertex& vertex, SwFragment& fragment);

}  // namespace zrv::gl
