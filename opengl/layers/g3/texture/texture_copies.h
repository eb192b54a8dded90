// Texture images that the third generation's engine writes or that are read back from video memory: copies from the
// frame buffer into a level (glCopyTexImage, glCopyTexSubImage), mipmap generation by bilinear copies of each level
// into the next, and the copy of the levels back into their system-memory images before the processor reads them.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct ImageDescriptor;
struct TextureObject;

// The slots WriteTextureLevel, WriteTextureSlice, GenerateMipmaps and ReadBackTextureImage. Those that answer false
// have written nothing, and leave the work to the processor.
bool G3WriteTextureLevel(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int x, int y, int width, int height);
bool G3WriteTextureSlice(GlContext& ctx, TextureObject& texture, ImageDescriptor& descriptor, int level, int xOffset,
                         int yOffset, int slice, int x, int y, int width, int height);
bool G3GenerateMipmaps(GlContext& ctx, TextureObject& texture, int baseLevel);
void G3MakeTextureResident(GlContext& ctx, TextureObject& texture);

// A rectangle of the read buffer, already cut to it, drawn into a level (a slice of a volume) at the offsets. False
// for a level that the engine cannot write.
bool G3CopyFrameBufferToTexture(GlContext& ctx, TextureObject& texture, int level, int xOffset, int yOffset, int slice,
                                int x, int y, int width, int height);

// One level of the current face, from video memory into its image.
void G3ReadBackTextureLevel(GlContext& ctx, TextureObject& texture, int level);

}  // namespace zrv::gl
