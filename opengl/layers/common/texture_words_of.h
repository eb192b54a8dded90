// The first two generations' words of a texture object, read where the object's record is at hand.
#pragma once

#include <algorithm>
#include <cstdint>

#include "opengl/layers/common/texture_words.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl::texture_unit {

inline TextureWords& WordsOf(const TextureObject& texture) { return *static_cast<TextureWords*>(texture.layerData); }

// A base level beyond the chain makes a texture incomplete, but its words are still kept.
inline int32_t BaseLevelOf(const TextureObject& texture) { return std::min(texture.baseLevel, kTextureLevels - 1); }

inline uint32_t TilingOf(const TextureObject& texture, int level) {
  return texture_address::Tiling::Get(WordsOf(texture).levelAddresses[level]);
}

}  // namespace zrv::gl::texture_unit
