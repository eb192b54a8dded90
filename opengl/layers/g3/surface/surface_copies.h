// The third generation's copies and fills of whole rectangles of a drawable's buffers, outside the per-primitive path:
// the drawable's blit and copy procedures, the in-stream copy, the buffer fill, and the two small pixel-format slots.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/state/preferred_pixel_format.h"

namespace zrv::gl {

struct Drawable;
struct DrawableBuffer;
struct GlContext;
struct Rect;
struct SurfaceCopyRequest;
struct SurfaceDescription;

namespace g3 {
struct BlitTarget;
}

// The drawable's procedures: a colour copy (the blit slots) and a depth copy, each in a command buffer of its own.
// False when the copy could not be queued, its temporary surface included.
bool G3RunDrawableBlit(Drawable& drawable, const SurfaceCopyRequest& request);
// The copies of a swap ran on the engine between two of the context's buffers: the pixel shader, the streams and
// the vertex program that the context's draws rely on are sent again.
void G3ReloadEngineStateAfterCopies(GlContext& ctx);
// A resolve of samples side by side into the single-sample buffer: one rectangle-sized point of the resolve pass.
bool G3RunResolvePass(Drawable& drawable, const SurfaceCopyRequest& request);
bool G3RunDrawableCopy(Drawable& drawable, const SurfaceCopyRequest& request);

// Appends a colour copy to the context's stream. False when its temporary surface could not be had.
bool G3DrawableBlit(GlContext& ctx, const SurfaceCopyRequest& request);

// What the drawable procedures write, given the temporary surface that an overlapping copy goes through (its
// address and pitch are the writer's to read; null when the copy does not overlap). They write nothing for an
// overlapping copy without one.
uint32_t* G3BuildDrawableBlit(const g3::BlitTarget& target, uint32_t* position, const SurfaceCopyRequest& request,
                              const SurfaceDescription* temporary);
uint32_t* G3BuildDrawableDepthCopy(const g3::BlitTarget& target, uint32_t* position, const SurfaceCopyRequest& request,
                                   const SurfaceDescription* temporary);
// Whether a copy between those rectangles must go through a temporary surface.
bool G3CopyOverlaps(const SurfaceDescription& source, const SurfaceDescription& destination);

// The slots of the same names.
bool G3EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request);
void G3FillBufferRect(GlContext& ctx, DrawableBuffer& buffer, Drawable& drawable, const Rect& rect, uint32_t value);
PreferredPixelFormat G3GetPreferredPixelFormat(GlContext& ctx, GLenum format, GLenum type);
bool G3SetDrawBufferFrontAndBack(GlContext& ctx, GLenum mode);

// The board-configuration word that the engine is given with every rectangle.
uint32_t G3BoardWord(Drawable& drawable);

}  // namespace zrv::gl
