// The complete texture that each unit samples.
#pragma once

#include <array>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct TextureObject;

struct UnitTextures {
  std::array<TextureObject*, kTextureUnitSlots> unitTexture{};  // or null; kept by SwResolveUnitTexture
};

}  // namespace zrv::gl
