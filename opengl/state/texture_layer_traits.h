// What the hardware layer's texture units can do; the layer sets it when it attaches.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct TextureLayerTraits {
  bool texelOrderBgra = false;    // 32-bit texels have blue in their first byte
  bool wideTexelFormats = false;  // components may have more than eight bits

  uint32_t bumpUnitCount = 0;
  std::array<GLenum, kTextureCoordSlots> bumpUnitEnums{};
};

}  // namespace zrv::gl
