// The texture units as GL sees them.
#pragma once

#include <array>

#include "opengl/base/limits.h"
#include "opengl/state/texture_unit_state.h"

namespace zrv::gl {

// Part of the GL_TEXTURE_BIT attribute group, with the active unit of ActiveTextureState, TextureUnitKeys and the
// bindings of TextureBindingState; the attribute stack carries them together.
struct TextureUnits {
  std::array<TextureUnitState, kTextureUnitSlots> units{};
};

}  // namespace zrv::gl
