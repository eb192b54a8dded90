// Loading the first generation's transform and lighting engine. All of these write packets at once.
#pragma once

#include "opengl/core/transform/matrix.h"
#include "opengl/layers/g1/registers.h"

namespace zrv::gl {

// State hooks.
void G1FlushTclState(GlContext& ctx);
void G1UpdateVertexBlendState(GlContext& ctx);
void G1UpdateLightingStateTcl(GlContext& ctx);
void G1UpdateFogStateTcl(GlContext& ctx);
void G1UpdateCullStateTcl(GlContext& ctx);
void G1UpdateClipPlanes(GlContext& ctx);

// What a new stream has to be told again.
void G1UploadTclMatrices(GlContext& ctx);
void G1UploadTclLighting(GlContext& ctx);
void G1UploadTclFogVector(GlContext& ctx);
void G1EmitClipPlanes(GlContext& ctx);

void G1EmitTclMatrix(GlContext& ctx, const MatrixRecord& matrix, uint32_t slot);

// Whether the engine multiplies the unit's coordinates by a matrix.
bool G1TransformsCoordinates(const GlContext& ctx, uint32_t unit);

}  // namespace zrv::gl
