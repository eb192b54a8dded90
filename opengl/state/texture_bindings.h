// The texture objects that each unit binds, the default objects, and the names they are found by.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/state/texture_target.h"

namespace zrv::gl {

struct GlContext;
struct NameTable;
struct TextureObject;

using TextureBindings = std::array<TextureObject*, kTextureTargetCount>;

// The attribute stack saves the bound names of the GL_TEXTURE_BIT group with each unit's TextureUnitState.
struct TextureBindingState {
  std::array<TextureBindings, kTextureUnitSlots> boundTextures{};
  std::array<TextureBindings, kTextureUnitSlots> defaultTextures{};

  NameTable* textureNameTable = nullptr;
  TextureObject* (*createTexture)(GlContext&, GLuint name, TextureTarget) = nullptr;
  uint32_t displayEpoch = 0;  // the last that the context has heard of
  bool textureStateReady = false;
};

}  // namespace zrv::gl
