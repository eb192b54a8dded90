// The generic validation, and its steps, which the hardware layers' own validate procedures share.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The ValidateProc of a context that transforms in software.
void CoreValidateState(GlContext& ctx);

// The vertex side of a general validation on the hardware raster path.
void CoreValidateVertexPath(GlContext& ctx);

// Derives VertexNeeds, LightingNeeds and faceLitBit from lighting, texturing, fog and the user clip planes.
void CoreDeriveVertexNeeds(GlContext& ctx);

// Around a pass that brings the software pipeline up to date with the changes that only the hardware has seen.
void CoreIncludeSoftwareBacklog(GlContext& ctx);
void CoreClearSoftwareBacklog(GlContext& ctx);

// Resolves the textures, makes them resident and lets the layer say who rasterises.
void CoreChooseRasterPath(GlContext& ctx);

// Multiplies out the combined matrices and re-picks the procedures of the matrices that DirtyC names.
void CoreValidateMatrices(GlContext& ctx);

// Replaces the scaling colour procedures by plain copies when there is nothing to scale.
void CoreSimplifyColorProcs(GlContext& ctx);

void CoreRunStateHooks(GlContext& ctx);
void CoreClearDirtyState(GlContext& ctx);

// Clears the marks and, unless a list is being compiled, goes back to the immediate dispatch table.
void CoreFinishValidation(GlContext& ctx);

}  // namespace zrv::gl
