// The fourth generation's textured rectangles: a pixel rectangle drawn from a surface at the raster position with the
// pixel zoom, and glCopyPixels as a surface copy into a surface of its own, drawn into each buffer drawn.
#pragma once

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;
struct SurfaceDescription;

// Draws the source's rectangle at the raster position with the pixel zoom. False, drawing nothing, when its set cannot
// be made or the source's format has no texture code.
bool G4DrawTexturedRect(GlContext& ctx, ImageDescriptor& request, const SurfaceDescription& source, int width,
                        int height, int widthLog2, int heightLog2);
// False, leaving the copy to the processor, for everything that the card's copy would not do as GL asks.
bool G4CopyPixels(GlContext& ctx, ImageDescriptor& request);

}  // namespace zrv::gl
