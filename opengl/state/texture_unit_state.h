// What one texture unit keeps for GL: its coordinate generation, its environment, and the parameters of its bound
// textures as the attribute stack saves them.
#pragma once

#include <GL/gl.h>

#include <array>

#include "common/flags.h"
#include "opengl/base/vector.h"
#include "opengl/state/texture_env_record.h"
#include "opengl/state/texture_parameters.h"
#include "opengl/state/texture_target.h"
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
  std::array<TextureParameters, kTextureTargetCount> savedTargets{};  // meaningful on the attribute stack
  TextureEnvRecord env;
  Vec4 bumpRotMatrix{1.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace zrv::gl
