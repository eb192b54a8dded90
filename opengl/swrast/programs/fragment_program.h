// Running the fragment program in force on the fragments of a span, in place of texturing and colour sum: an ARB
// fragment program, parsed or given as IL tokens, or else a GL_ZRV_fragment_shader shader.
#pragma once

#include <cstdint>

#include "opengl/state/color_buffer_record.h"
#include "opengl/state/pipeline_state.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// Whether a program takes over the colour of fragments.
bool SwRunsFragmentProgram(const GlContext& ctx);

// Whether it gives fragments depths of its own, which SwSpanFragmentProgram leaves in the span's `depths`.
bool SwProgramWritesDepth(const GlContext& ctx);

// The coordinate sets that the rasteriser interpolates for the program, beyond the textured units.
uint32_t SwFragmentProgramCoordSets(const GlContext& ctx);

// A bit n for each colour output n that the program writes; only ARB programs write others than the first. A program
// that writes output 0 alone gives its colour to every draw buffer, one that writes more gives output n to draw
// buffer n.
uint32_t SwProgramColorOutputs(const GlContext& ctx);

// Runs the program again on the fragments of the span from `first` on, at most a run's worth (32) of them, for the
// colours of all of its outputs.
void SwFragmentProgramOutputs(const GlContext& ctx, int32_t first, int32_t count, SwProgramOutputs* outputs);

// Lets go of the decoded form of the ARB program last run, so that the next span decodes the one in force.
void SwForgetLaneProgram(GlContext& ctx);

// The span stage: computes each live fragment's colour, and kills those that the program discards.
bool SwSpanFragmentProgram(GlContext& ctx);

// For a fragment that takes all but its position from one vertex, as a point's do: its colour in frame-buffer units
// and its depth, or false when the program discards it.
bool SwShadeVertexFragment(GlContext& ctx, const SwVertex& vertex, SwFragment& fragment);

}  // namespace zrv::gl
