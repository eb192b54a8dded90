// The fog arithmetic of the software pipeline. A factor of 1 leaves a colour as it is.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct SwVertex;

// The exponential factor at a distance, squared in the exponent for GL_EXP2, as every fog path computes it.
float CoreExponentialFogFactor(float density, float distance, bool squared);

// The vertex's fog coordinate or its eye z, whichever the coordinate source names.
float CoreFogDistance(const GlContext& ctx, const SwVertex& vertex);

float CoreComputeFogFactor(GlContext& ctx, const SwVertex& vertex);
float CoreComputeFogFactorLinear(GlContext& ctx, const SwVertex& vertex);

// For vertex colours. It may work in place.
void CoreApplyFogFactor(GlContext& ctx, Color& result, const Color& color, float factor);

// For colours in frame-buffer units.
void CoreFogFragmentColor(GlContext& ctx, Color& color, float distance);
void CoreFogFragmentByFactor(GlContext& ctx, Color& color, float factor);

// Fragment stages, for a span whose fog value is a factor and for one where it is a distance.
bool CoreFogSpanFactor(GlContext& ctx);
bool CoreFogSpanDistance(GlContext& ctx);

}  // namespace zrv::gl
