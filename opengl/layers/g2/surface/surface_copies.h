// Copies between surfaces through the 3D engine, which draws the source as a texture onto the destination, and through
// the 2D engine.
#pragma once

#include <cstdint>

#include "opengl/base/surface_description.h"

namespace zrv::gl {

struct Drawable;
struct GlContext;

// These write into a buffer of the caller's, and answer the position after the packets.
uint32_t* G2WriteTexturedCopy(uint32_t* position, const SurfaceCopyRequest& request);
uint32_t* G2WriteBlit(uint32_t* position, const SurfaceCopyRequest& request);
// A supersampled source, filtered down to its destination by the drawable's sample mode.
uint32_t* G2WriteResolveCopy(Drawable& drawable, uint32_t* position, const SurfaceCopyRequest& request);

// The drawable's slots: in command buffers of their own.
bool G2CopySurfaceOneShot(Drawable& drawable, const SurfaceCopyRequest& request);
bool G2BlitSurfaceOneShot(Drawable& drawable, const SurfaceCopyRequest& request);
// The same blit in the context's stream.
void G2BlitSurfaceInStream(GlContext& ctx, const SurfaceCopyRequest& request);

// The EmitSurfaceCopy slot. With kCopyRestoreState the 3D registers that the copy changes get their values back.
bool G2EmitSurfaceCopy(GlContext& ctx, Drawable& drawable, const SurfaceCopyRequest& request);

}  // namespace zrv::gl
