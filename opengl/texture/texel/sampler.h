// Picking a texture unit's sampling procedures from state alone.
#pragma once

#include <GL/gl.h>
#include <cstdint>
#include <span>

#include "opengl/state/sampler.h"

namespace zrv::gl {

// Fills ctx.swTexture->samplers[unit] for the unit's resolved texture and its environment, or empties it.
void TexPickSampler(GlContext& ctx, uint32_t unit);

// The filtered texels at points, before any environment: what a program's samples read. At most 64 points.
void TexSampleTexels(const TextureSampler& sampler, std::span<const SamplePoint> points, Color* texels);

}  // namespace zrv::gl
