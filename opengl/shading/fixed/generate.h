// Fixed-function transform and lighting as a vertex program. A layer's validation keeps the key current, looks it up
// in the cache, and on a miss computes the needs, generates, and adds the program to the cache.
#pragma once

#include <span>

#include "opengl/shading/fixed/builder.h"

namespace zrv::gl {

// At context creation. Keeps the procedures and the input layouts.
void ProgInitFixedFunctionState(GlContext& ctx, uint32_t layerValue);

// After CoreValidateLighting and before ProgBuildLightingKey.
void ProgClassifyLights(GlContext& ctx);

// Each rewrites its part of the context's key.
void ProgBuildLightingKey(GlContext& ctx);
void ProgBuildFogKey(GlContext& ctx);
void ProgBuildVertexBlendKey(GlContext& ctx);
void ProgBuildTransformKey(GlContext& ctx);  // after a change of the modelview or the projection
// All four parts, after ProgClassifyLights.
void ProgBuildFixedFunctionKey(GlContext& ctx);

// True when the eye position is needed and is not a blend.
bool ProgComputeFixedFunctionNeeds(GlContext& ctx);

struct GeneratedProgram {
  Owned<VertexProgramBuilder> builder;
  uint32_t outputCount = 0;
  uint32_t constantCount = 0;
  Owned<ConstantList> constantList;  // may be null for a program without constants
};

// Sets ffProgramFailed when the program cannot be run. If that is for want of memory, GL_OUT_OF_MEMORY is recorded
// and there is no builder, so that the failure does not get into the cache.
GeneratedProgram ProgGenerateFixedFunctionProgram(GlContext& ctx, VpTarget target);

// Sends the current program again, after an internal operation has used the vertex engine.
void ProgReemitCurrentVertexProgram(GlContext& ctx);

// For the parts of the generator.
std::span<const Face> ProgLitFaces(const GlContext& ctx);
BoundedList<uint32_t, kMaxLights> ProgEnabledLights(const GlContext& ctx);  // none while lighting is off
std::span<const uint8_t> ProgActiveCoordinateSets(const GlContext& ctx);
bool ProgCompositeIsIdentity(const GlContext& ctx);
bool ProgPassesSecondaryColor(const GlContext& ctx);
// Whether the program scales the normal by the rescale factor: lit without GL_NORMALIZE, or unlit for a generation
// that reads the normal, under GL_RESCALE_NORMAL.
bool ProgRescalesNormals(const GlContext& ctx);

}  // namespace zrv::gl
