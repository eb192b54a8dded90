// The video-memory surface that holds the ten pixel maps, one row of 32-bit entries each, for the index lookups of the
// pixel path.
#pragma once

namespace zrv::gl {

struct GlContext;

// Without the surface the maps are never uploaded, and the draws that would look them up are declined.
void G3AllocatePixelMapSurface(GlContext& ctx);
void G3FreePixelMapSurface(GlContext& ctx);
bool G3HasPixelMapSurface(const GlContext& ctx);
// The state hook of the pixel-transfer group.
void G3UpdatePixelState(GlContext& ctx);

}  // namespace zrv::gl
