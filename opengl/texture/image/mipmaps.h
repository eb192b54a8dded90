// Mipmap levels that the driver makes itself.
#pragma once

namespace zrv::gl {

struct GlContext;
struct TextureObject;

// Defines the levels above `level` of the object's current face, without computing their texels.
void TexGenerateMipmaps(GlContext& ctx, TextureObject& texture, int level);

// Fills the levels above `base` of every face, each with the box-filtered level below it.
void TexComputeMipmaps(GlContext& ctx, TextureObject& texture, int base);

}  // namespace zrv::gl
