// Validation while the first generation's engine transforms and lights.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The ValidateProc of the hardware transform path.
void G1ValidateState(GlContext& ctx);

// The SelectTransformPath slot: true when the processor has to transform.
bool G1SelectTransformPath(GlContext& ctx);

// Whether the rasteriser can sample the texture that the unit has, given a copy in video memory.
bool G1CanSampleTexture(const GlContext& ctx, uint32_t unit);
// And whether it samples it as GL does: the first generation's sampler clamps on to the border, and filters
// anisotropically where the processor does not.
bool G1SamplesAsGl(const GlContext& ctx, uint32_t unit);

void G1AnalyzeTexGen(GlContext& ctx);
void G1ComputeTclOutputFormat(GlContext& ctx);
// Brings the q bits of the output format up to date with the coordinates last given, and writes it.
void G1EmitTclOutputFormat(GlContext& ctx);

}  // namespace zrv::gl
