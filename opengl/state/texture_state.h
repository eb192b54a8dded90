// The texture units of a context: coordinate generation, environments and bindings.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/state/sampler.h"
#include "opengl/state/texture_parameters.h"
#include "opengl/state/texture_target.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {

struct NameTable;
struct SwVertex;
struct TextureObject;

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

struct TextureEnvRecord {
  GLenum mode = GL_MODULATE;
  GLenum combineRgb = GL_MODULATE;
  GLenum combineAlpha = GL_MODULATE;
  std::array<GLenum, 3> sourceRgb{GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
  std::array<GLenum, 3> sourceAlpha{GL_TEXTURE, GL_PREVIOUS, GL_CONSTANT};
  std::array<GLenum, 3> operandRgb{GL_SRC_COLOR, GL_SRC_COLOR, GL_SRC_ALPHA};
  std::array<GLenum, 3> operandAlpha{GL_SRC_ALPHA, GL_SRC_ALPHA, GL_SRC_ALPHA};
  float rgbScale = 1.0f;
  float alphaScale = 1.0f;
  GLenum outputRgbUnit = 0;
  GLenum outputAlphaUnit = 0;
  GLenum bumpTarget = GL_TEXTURE0;
  float lodBias = 0.0f;
  uint32_t lodBiasWord = 0;  // the layer's form of it
  bool coordReplace = false;
  bool envColorSet = false;
  uint32_t envColorPacked = 0;  // A8 R8 G8 B8
  Color envColor{};             // in frame-buffer units
};

struct TextureUnitState : TexGenState {
  std::array<TextureParameters, kTextureTargetCount> savedTargets{};  // meaningful on the attribute stack
  TextureEnvRecord env;
  Vec4 bumpRotMatrix{1.0f, 0.0f, 0.0f, 1.0f};
};

// The bits of unitKeyA that follow from the texture that the unit samples.
inline constexpr uint32_t kUnitKeyTextured = 0x1;
inline constexpr uint32_t kUnitKeyFormatClass = 0x70;

template <typename T>
using PerTextureUnit = std::array<T, kTextureUnitSlots>;
using TextureBindings = std::array<TextureObject*, kTextureTargetCount>;

struct TextureState {
  uint32_t ActiveTextureUnit = 0;
  PerTextureUnit<TextureUnitState> units{};

  // Each unit's environment and texture format, packed for the layers and the software pipeline.
  PerTextureUnit<uint32_t> unitKeyA{};
  PerTextureUnit<uint32_t> unitKeyB{};

  PerTextureUnit<TextureBindings> boundTextures{};
  PerTextureUnit<TextureBindings> defaultTextures{};

  // The complete texture that each unit samples, or null; kept by SwResolveUnitTexture.
  PerTextureUnit<TextureObject*> unitTexture{};

  // How the software pipeline makes each unit's coordinates and samples its texture.
  std::array<void (*)(GlContext&, SwVertex&), kTextureCoordSlots> TexGenProcs{};
  PerTextureUnit<TextureSampler> samplers{};

  uint32_t PointCoordReplaceMask = 0;  // a bit for each unit's coordReplace

  // The layer's, from the time it attaches.
  bool texelOrderBgra = false;    // 32-bit texels have blue in their first byte
  bool wideTexelFormats = false;  // components may have more than eight bits

  uint32_t bumpUnitCount = 0;
  std::array<GLenum, kTextureCoordSlots> bumpUnitEnums{};

  NameTable* textureNameTable = nullptr;
  TextureObject* (*createTexture)(GlContext&, GLuint name, TextureTarget) = nullptr;
  uint32_t displayEpoch = 0;  // the last that the context has heard of
  bool textureStateReady = false;
};

}  // namespace zrv::gl
