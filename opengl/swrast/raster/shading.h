// The colour of a fragment: the steps that a single fragment takes one at a time. What a vertex contributes is in
// vertex_values.h.
#pragma once

#include <bit>
#include <cmath>

#include "opengl/context/context.h"
#include "opengl/core/query/fog.h"
#include "opengl/state/color_scaling.h"
#include "opengl/state/hint_state.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/surface_selection.h"
#include "opengl/swrast/float4.h"
#include "opengl/swrast/texturing.h"

namespace zrv::gl {

inline float ReciprocalOrZero(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

template <typename Visitor>
void ForEachTexturedUnit(const GlContext& ctx, Visitor visit) {
  for (uint32_t units = ctx.pipeline->texturedUnits; units != 0; units &= units - 1) visit(std::countr_zero(units));
}

// The textured units and the sets that a fragment program reads.
template <typename Visitor>
void ForEachInterpolatedSet(const GlContext& ctx, Visitor visit) {
  for (uint32_t sets = ctx.pipeline->texturedUnits | ctx.pipeline->programCoordSets; sets != 0; sets &= sets - 1) {
    visit(std::countr_zero(sets));
  }
}

// Whether lines and polygons interpolate the distance rather than the factor.
inline bool FogsByDistance(const GlContext& ctx) { return ctx.hints->fog == GL_NICEST; }

inline void AddSecondaryColor(const GlContext& ctx, Color& color, Float4 secondary) {
  color = ToVec4(Min(ToFloat4(color) + secondary, ToFloat4(ctx.scaling->bufferScale)));
}

inline void DeliverFragment(GlContext& ctx, const SwFragment& fragment) {
  ctx.pipeline->FragmentProc(*ctx.surfaces->ActiveColorBuffer, fragment);
}

}  // namespace zrv::gl
