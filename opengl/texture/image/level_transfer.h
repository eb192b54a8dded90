// Level images as the pixel path sees them.
#pragma once

#include "opengl/texture/texture_object.h"

namespace zrv::gl {

// Makes a whole uncompressed level of the current face the descriptor's source, and gives the descriptor its size.
void TexDescribeLevelImage(ImageDescriptor& descriptor, const TextureObject& texture, int level);

// Fill one half of a descriptor with a client image under the pixel-store state, or tightly `packed`.
void PixSetupUnpackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                              GLenum format, GLenum type, const void* pixels, bool packed);
void PixSetupPackDescriptor(GlContext& ctx, ImageDescriptor& descriptor, int width, int height, int depth,
                            GLenum format, GLenum type, void* pixels);

}  // namespace zrv::gl
