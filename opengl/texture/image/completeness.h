// Whether a texture has the images that its filter needs, in a format that a unit's environment can use.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;
struct TextureObject;

// These set the object's baseComplete, mipmapComplete and levelColorsAgree. The first judges its current face.
bool TexIsFaceComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit);
bool TexIsCubeMapComplete(const GlContext& ctx, TextureObject& texture, uint32_t unit);

}  // namespace zrv::gl
