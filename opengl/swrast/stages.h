// The per-fragment work, for spans and for single fragments.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"
#include "opengl/state/color_buffer_record.h"
#include "opengl/state/span.h"

namespace zrv::gl {

// Rebuilds the stages of polygons.
void SwPickFragmentStages(GlContext& ctx);

// Appends the stages that polygons and lines share. `coverage`, if there is one, runs on the finished colours.
void SwAddFragmentStages(const GlContext& ctx, SwStageList& list, SwStage coverage = nullptr);

// Colours the live fragments of the context's span, as the stages would before their tests. True when it has left
// none: a program may discard them.
bool SwShadeSpan(GlContext& ctx);

// Chooses FragmentProc and FragmentProcUnclipped.
void SwPickFragmentProc(GlContext& ctx);

// The polygon stipple from a pixel on, which is the highest bit.
uint32_t SwStippleFrom(const GlContext& ctx, int32_t x, int32_t y);

// A colour index with the coverage in its low four bits.
float SwMergeCoverage(float index, float coverage);

// Weights a fragment's alpha or, in colour-index mode, marks its index.
void SwApplyCoverage(const GlContext& ctx, Color& color, float coverage);

// The same for a single fragment, and for the further colours of a program that writes several, which wait in the
// pipeline for its write.
void SwCoverFragment(GlContext& ctx, SwFragment& fragment, float coverage);

}  // namespace zrv::gl
