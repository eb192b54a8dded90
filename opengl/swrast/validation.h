// The software pipeline's share of validation.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The pickers and commands of a context that draws in software, which a layer may then replace.
void SwInstallRasterProcs(GlContext& ctx);

// Sets up the buffer records and the colour scales for the pixel format.
void SwInitRasterState(GlContext& ctx);

// Recomputes RasterFlags, resolves every texture unit and runs SelectDrawBuffers.
void SwUpdateRasterFlags(GlContext& ctx);

// Finds the complete texture, if any, that the unit samples.
void SwResolveUnitTexture(GlContext& ctx, uint32_t unit);

// Re-picks the pipeline's procedures for the dirty groups. SwUpdateRasterFlags comes first.
void SwValidatePipelineProcs(GlContext& ctx);

// The stages of polygons, the triangle procedures, and the bitmap procedures that picking those resets.
void SwPickPolygonProcs(GlContext& ctx);

void SwPickTextureProcs(GlContext& ctx);
void SwPickTexGenProcs(GlContext& ctx);
void SwPickFogProcs(GlContext& ctx);
void SwPickClipProcs(GlContext& ctx);
void SwChooseClipInterpolators(GlContext& ctx);

// The default PickRasterProcs.
void SwPickPixelProcs(GlContext& ctx);

// The SelectDrawBuffers of a context that always rasterises in software.
void SwResolveDrawBuffers(GlContext& ctx);

// Answers the index of the chosen comparison.
int32_t SwPickDepthTestProc(GlContext& ctx);

}  // namespace zrv::gl
