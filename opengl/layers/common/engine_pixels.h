// Pixel rectangles that the first two generations' engines draw through a texture of the image, or copy by the 2D
// engine. What answers false has drawn nothing, and is left to the software path.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;

// Whether the engine can draw into the current drawable what the pixel procedures hand it.
bool HwEngineDrawsPixels(const GlContext& ctx);
// Whether one of the first `units` texture units holds a texture. The engine would have to use the units to texture
// an image's fragments, and an image takes them for itself.
bool HwTexturesFragments(const GlContext& ctx, uint32_t units);

// glDrawPixels as a texture drawn by the DrawTexturedRect slot, while none of the first `units` units textures.
bool HwDrawPixelsThroughSurface(GlContext& ctx, uint32_t units, int width, int height, GLenum format, GLenum type,
                                const void* pixels, bool packed);
// glCopyPixels by the 2D engine, for a caller that has found that the fragments would be stored as they are.
bool HwCopyPixelsByBlit(GlContext& ctx, ImageDescriptor& copy);

}  // namespace zrv::gl
