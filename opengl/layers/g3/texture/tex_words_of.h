// The third generation's words of a texture object, read where the object's record is at hand.
#pragma once

#include "opengl/layers/g3/texture/tex_words.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {

inline G3TextureData& G3Texture(TextureObject& texture) { return *static_cast<G3TextureData*>(texture.layerData); }
inline const G3TextureData& G3Texture(const TextureObject& texture) {
  return *static_cast<const G3TextureData*>(texture.layerData);
}

}  // namespace zrv::gl
