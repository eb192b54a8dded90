// The mapping between normalised, window and device coordinates.
#pragma once

namespace zrv::gl {

struct GlContext;

// The viewport and the scissor box become the whole drawable, and the raster position its lower left corner.
void CoreFitToDrawable(GlContext& ctx);

// Recomputes the viewport transform for the current drawable; the ApplyViewport slot ends in it.
void CoreUpdateViewport(GlContext& ctx);

void CoreSetDepthRange(GlContext& ctx, double nearValue, double farValue);
void CoreReapplyDepthRange(GlContext& ctx);

// Rebuilds what depends on the projection after the supersample correction came, went or changed.
void CoreApplyProjectionCorrection(GlContext& ctx);

// After a change of the scissor box or its enable. A context without a drawable catches up at make-current.
void CoreApplyScissor(GlContext& ctx);

// The UpdateWindowClip slot: finds the part of the drawable that the scissor test leaves.
void CoreUpdateWindowClip(GlContext& ctx);

// Set the raster position from window coordinates, without transform, lighting or coordinate generation.
void CoreWindowPos2(GlContext& ctx, float x, float y);
void CoreWindowPos3(GlContext& ctx, float x, float y, float z);

// From device coordinates to the window coordinates that the application sees.
float CoreWindowToGlX(const GlContext& ctx, float x);
float CoreWindowToGlY(const GlContext& ctx, float y);

}  // namespace zrv::gl
