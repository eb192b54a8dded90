// The texture unit that texture commands act on.
#pragma once

#include <cstdint>

namespace zrv::gl {

// Part of the GL_TEXTURE_BIT attribute group, with TextureUnits; the attribute stack carries them together.
struct ActiveTextureState {
  uint32_t ActiveTextureUnit = 0;
};

}  // namespace zrv::gl
