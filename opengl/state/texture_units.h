// The texture units as GL sees them, and the one that texture commands act on.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/state/texture_unit_state.h"

namespace zrv::gl {

// Part of the GL_TEXTURE_BIT attribute group, with TextureUnitKeys and the bindings of TextureBindingState; the
// attribute stack carries them together.
struct TextureUnits {
  uint32_t ActiveTextureUnit = 0;
  std::array<TextureUnitState, kTextureUnitSlots> units{};
};

}  // namespace zrv::gl
