// The engine drawing into a texture's video memory: copies from the read buffer, and generated mipmaps.
// What answers false has changed no texel, and is left to the software path.
#pragma once

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;
struct TextureObject;

bool G1WriteTextureLevel(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int x, int y, int width, int height);
bool G1WriteTextureSlice(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int zOffset, int x, int y, int width, int height);
bool G1GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel);

// Filters each level of the current face, under the hardware lock, from the one above it, and submits the work. The
// second generation runs it for each face of a cube map.
bool G1BlitMipmapChain(GlContext& ctx, TextureObject& texture, int baseLevel);

}  // namespace zrv::gl
