// The texture units' work on spans and single fragments.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/state/sampler.h"
#include "opengl/state/span.h"

namespace zrv::gl {

// The stage that textures a span: one unit after another, or, where a combiner reads a unit's texel by name or a bump
// unit moves another's coordinates, every unit's texels first.
SwStage SwPickTextureStage(const GlContext& ctx);

// Whether some unit's combiner reads a texel by the name of its unit.
bool SwReadsOtherUnits(const GlContext& ctx);

// Textures one fragment with every unit, each sampling at its point. `primary` is what a combiner reads as the
// primary colour.
void SwTextureFragment(const GlContext& ctx, Color& color, const Color& primary,
                       const std::array<SamplePoint, kTextureCoordSlots>& points);

}  // namespace zrv::gl
