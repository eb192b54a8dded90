// What one texture unit keeps for GL: its coordinate generation and its environment.
#pragma once

#include <GL/gl.h>

#include <array>

#include "common/flags.h"
#include "opengl/base/vector.h"
#include "opengl/state/texture_env_record.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {

struct TexGenCoord {
  GLenum genMode = GL_EYE_LINEAR;
  Vec4 eyePlane{};  // in eye space
  Vec4 objectPlane{};
};

struct TexGenState {
  std::array<TexGenCoord, 4> texGen{};  // S, T, R, Q

  // The coordinates whose mode reads the eye-space normal, and the eye-space position.
  Flags<UnitEnable> texGenNeedsNormal;
  Flags<UnitEnable> texGenNeedsEyePosition = UnitEnable::kAnyGen;
};

struct TextureUnitState : TexGenState {
  TextureEnvRecord env;
  Vec4 bumpRotMatrix{1.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace zrv::gl
