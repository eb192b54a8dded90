// glTexParameter.
#include <algorithm>
#include <cmath>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/transform/vector_math.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_texture_slots.h"
#include "opengl/state/texture_unit_keys.h"
#include "opengl/state/unit_textures.h"
#include "opengl/texture/object/arguments.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/object/unit_key.h"
#include "opengl/texture/texel/wrap.h"

namespace zrv::gl {
namespace {

enum class Outcome {
  kUnchanged,
  kEdited,
  kCompletenessAffected,
  kInvalidEnum,
  kInvalidValue,
};

// Of a base level, and of a maximum level that is given as a float.
constexpr GLint kHighestLevelArgument = 12;

bool IsRectangle(const TextureObject& texture) { return texture.targetIndex == kTextureRectangle; }

uint32_t& ActiveKey(GlContext& ctx) { return ctx.unitKeys->unitKeyA[ctx.activeTexture->ActiveTextureUnit]; }

Outcome SetMagFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  if (filter != GL_NEAREST && filter != GL_LINEAR) return Outcome::kInvalidEnum;
  texture.magFilter = filter;
  CallIfSet(ctx.layerTextures->SetTextureMagFilter, ctx, texture, filter);
  return Outcome::kEdited;
}

Outcome SetMinFilter(GlContext& ctx, TextureObject& texture, GLenum filter) {
  const bool mipmaps = filter >= GL_NEAREST_MIPMAP_NEAREST && filter <= GL_LINEAR_MIPMAP_LINEAR;
  if (mipmaps ? IsRectangle(texture) : filter != GL_NEAREST && filter != GL_LINEAR) return Outcome::kInvalidEnum;
  const bool usedMipmaps = texture.UsesMipmaps();
  texture.minFilter = filter;
  CallIfSet(ctx.layerTextures->SetTextureMinFilter, ctx, texture, filter);
  return mipmaps == usedMipmaps ? Outcome::kEdited : Outcome::kCompletenessAffected;
}

bool AcceptsWrap(const TextureObject& texture, GLenum mode) {
  switch (mode) {
    case GL_CLAMP:
    case GL_CLAMP_TO_EDGE:
    case GL_CLAMP_TO_BORDER: return true;
    case GL_REPEAT:
    case GL_MIRRORED_REPEAT:
    case GL_MIRROR_CLAMP_ZRV:
    case GL_MIRROR_CLAMP_TO_EDGE_ZRV:
    case kOldMirrorClamp:
    case kOldMirrorClampToEdge: return !IsRectangle(texture);
    default: return false;
  }
}

Outcome SetWrap(GlContext& ctx, TextureObject& texture, GLenum& wrap, TextureModeProc tellLayer, GLenum mode) {
  if (!AcceptsWrap(texture, mode)) return Outcome::kInvalidEnum;
  wrap = mode;
  CallIfSet(tellLayer, ctx, texture, mode);
  return Outcome::kEdited;
}

Outcome SetBorderColor(GlContext& ctx, TextureObject& texture, const Color& color) {
  CoreClampColor(texture.borderColor, color.data());
  texture.borderColorPacked = CorePackColor(texture.borderColor);
  CallIfSet(ctx.layerTextures->SetTextureBorderColor, ctx, texture, texture.borderColorPacked);
  return Outcome::kEdited;
}

Outcome SetLodLimit(float& lod, float& squaredScale, float value) {
  constexpr float kLargestFiniteLod = 63.0f;
  lod = value;
  squaredScale = std::abs(value) <= kLargestFiniteLod ? std::exp2(2 * value) : std::copysign(FLT_MAX, value);
  return Outcome::kEdited;
}

Outcome SetLevelBound(GlContext& ctx, TextureObject& texture, int32_t& bound, GLint value, GLint highest) {
  if (value < 0 || value > highest) return Outcome::kInvalidValue;
  if (value == bound) return Outcome::kUnchanged;
  // The video copy goes first: reading it back takes the range that it was laid out for.
  if (TexMemoryState(texture) != TEXMEM_NONE) texture.levelRangeProc(ctx, texture);
  bound = value;
  texture.ForgetCompleteness();
  CallIfSet(ctx.layerTextures->SetTextureLevelRange, ctx, texture);
  return Outcome::kCompletenessAffected;
}

Outcome SetAnisotropy(GlContext& ctx, TextureObject& texture, GLint value) {
  texture.anisotropyLog2 = CoreFloorLog2(std::max(std::min(value, ctx.limits->maxTextureAnisotropy), 1));
  CallIfSet(ctx.layerTextures->SetTextureMinFilter, ctx, texture, texture.minFilter);
  return Outcome::kEdited;
}

Outcome SetDepthTextureMode(GlContext& ctx, TextureObject& texture, double mode) {
  if (mode != GL_ALPHA && mode != GL_LUMINANCE && mode != GL_INTENSITY) return Outcome::kInvalidEnum;
  texture.depthTextureMode = static_cast<GLenum>(mode);
  TexDeriveFormatClass(texture);
  if (ctx.unitTextures->unitTexture[ctx.activeTexture->ActiveTextureUnit] == &texture) {
    unit_key_a::FormatClass::Set(ActiveKey(ctx), texture.formatClass);
  }
  return Outcome::kEdited;
}

Outcome SetCompareMode(GlContext& ctx, TextureObject& texture, GLenum mode) {
  if (mode != GL_NONE && mode != GL_COMPARE_R_TO_TEXTURE) return Outcome::kInvalidEnum;
  texture.compareMode = mode;
  unit_key_a::DepthCompare::Set(ActiveKey(ctx), mode != GL_NONE);
  return Outcome::kEdited;
}

Outcome SetCompareFunc(TextureObject& texture, GLenum function) {
  if (function != GL_LEQUAL && function != GL_GEQUAL) return Outcome::kInvalidEnum;
  texture.compareFunc = function;
  return Outcome::kEdited;
}

template <typename T>
Outcome SetParameter(GlContext& ctx, TextureObject& texture, GLenum name, const T* values) {
  constexpr bool kInteger = std::is_integral_v<T>;
  const T value = values[0];
  switch (name) {
    case GL_TEXTURE_MAG_FILTER: return SetMagFilter(ctx, texture, AsEnum(value));
    case GL_TEXTURE_MIN_FILTER: return SetMinFilter(ctx, texture, AsEnum(value));
    case GL_TEXTURE_WRAP_S:
      return SetWrap(ctx, texture, texture.wrapS, ctx.layerTextures->SetTextureWrapS, AsEnum(value));
    case GL_TEXTURE_WRAP_T:
      return SetWrap(ctx, texture, texture.wrapT, ctx.layerTextures->SetTextureWrapT, AsEnum(value));
    case GL_TEXTURE_WRAP_R:
      return SetWrap(ctx, texture, texture.wrapR, ctx.layerTextures->SetTextureWrapR, AsEnum(value));
    case GL_TEXTURE_BORDER_COLOR: return SetBorderColor(ctx, texture, CoreReadColor(values));
    case GL_TEXTURE_MIN_LOD: return SetLodLimit(texture.minLod, texture.minLodScale, static_cast<float>(value));
    case GL_TEXTURE_MAX_LOD: return SetLodLimit(texture.maxLod, texture.maxLodScale, static_cast<float>(value));
    case GL_TEXTURE_BASE_LEVEL:
      return SetLevelBound(ctx, texture, texture.baseLevel, AsInteger(value),
                           kInteger && IsRectangle(texture) ? 0 : kHighestLevelArgument);
    case GL_TEXTURE_MAX_LEVEL:
      return SetLevelBound(ctx, texture, texture.maxLevel, AsInteger(value),
                           kInteger ? INT32_MAX : kHighestLevelArgument);
    case GL_TEXTURE_MAX_ANISOTROPY_EXT: return SetAnisotropy(ctx, texture, AsInteger(value));
    case GL_DEPTH_TEXTURE_MODE_ARB: return SetDepthTextureMode(ctx, texture, value);
    case GL_TEXTURE_COMPARE_MODE: return SetCompareMode(ctx, texture, AsEnum(value));
    case GL_TEXTURE_COMPARE_FUNC: return SetCompareFunc(texture, AsEnum(value));
    case GL_TEXTURE_COMPARE_FAIL_VALUE_ARB:
      texture.compareFailValue = ClampToUnit(AsFraction(value));
      unit_key_a::CompareFailValue::Set(ActiveKey(ctx), texture.compareFailValue != 0.0f);
      return Outcome::kEdited;
    case GL_TEXTURE_PRIORITY: texture.priority = ClampToUnit(AsFraction(value)); return Outcome::kEdited;
    case GL_GENERATE_MIPMAP: texture.generateMipmap = static_cast<GLboolean>(AsInteger(value)); return Outcome::kEdited;
    default: return Outcome::kInvalidEnum;
  }
}

template <typename T>
void TexTexParameterv(GLenum target, GLenum name, const T* values) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || RefusedWithoutImageUnit(ctx)) return;
  TextureObject* texture = TexGetTargetObject(ctx, target);
  switch (texture ? SetParameter(ctx, *texture, name, values) : Outcome::kInvalidEnum) {
    case Outcome::kUnchanged: return;
    case Outcome::kEdited: return TexMarkTextureEdited(ctx, *texture);
    case Outcome::kCompletenessAffected: return TexMarkTextureChanged(ctx, *texture);
    case Outcome::kInvalidEnum: return IcdSetGlError(GL_INVALID_ENUM);
    case Outcome::kInvalidValue: return IcdSetGlError(GL_INVALID_VALUE);
  }
}

template <typename T>
void TexTexParameter(GLenum target, GLenum name, T value) {
  if (name == GL_TEXTURE_BORDER_COLOR) return IcdSetGlError(GL_INVALID_ENUM);
  TexTexParameterv(target, name, &value);
}

}  // namespace

void TexInstallParameterEntries(DispatchTable& table) {
  table.glTexParameterf = TexTexParameter<GLfloat>;
  table.glTexParameteri = TexTexParameter<GLint>;
  table.glTexParameterfv = TexTexParameterv<GLfloat>;
  table.glTexParameteriv = TexTexParameterv<GLint>;
}

}  // namespace zrv::gl
