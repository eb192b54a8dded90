// Picking a texture unit's sampling procedures from state alone.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <span>

#include "opengl/state/sampler.h"

namespace zrv::gl {

// Fills ctx.texture.samplers[unit] for the unit's resolved texture and its environment, or empties it.
void TexPickSampler(GlContext& ctx, uint32_t unit);

// The filtered texel at a point, before any environment: what a program's sample reads.
void TexSampleTexel(const TextureSampler& sampler, const SamplePoint& point, Color& texel);

}  // namespace zrv::gl
