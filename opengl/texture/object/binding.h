// Finding and binding the texture objects of the active unit.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <span>

#include "common/flags.h"
#include "opengl/state/texture_target.h"

namespace zrv::gl {

class Answer;
struct GlContext;
struct TextureObject;
enum class UnitEnable : uint32_t;

// The object bound to a target, a cube side or a proxy; null for any other enumerant.
TextureObject* TexGetTargetObject(GlContext& ctx, GLenum target);

constexpr bool IsCubeFace(GLenum target) {
  return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
}

// The index into TextureObject::faceLevels of the level array that a target names.
constexpr int FaceOf(GLenum target) {
  return IsCubeFace(target) ? static_cast<int>(target - GL_TEXTURE_CUBE_MAP_POSITIVE_X) + 1 : 0;
}

// The name bound to a target on the active unit, for the state table; the target is one that binds.
Answer TexTextureBinding(GlContext& ctx, GLenum target);

// Creates the object when the name is new. A name of another target records GL_INVALID_OPERATION.
void TexBindTexture(GlContext& ctx, TextureTarget target, GLuint name);

void TexBindDefault(GlContext& ctx, uint32_t unit, TextureTarget target);

// Puts the default object back wherever the context binds one of the names.
void TexUnbindDeletedTextures(GlContext& ctx, std::span<const GLuint> names);

// Lets go of a pbuffer's image that stands in on the active unit, and answers the application's object.
TextureObject& TexRunUnbindHook(GlContext& ctx, TextureObject& texture);

// True, with GL_INVALID_OPERATION recorded, when the active unit cannot bind textures.
[[nodiscard]] bool RefusedWithoutImageUnit(GlContext& ctx);

// These mark every unit that binds the texture and has a target enabled.
void TexMarkTextureChanged(GlContext& ctx,
                           const TextureObject& texture);  // it may have become complete, or ceased to be
void TexMarkTextureEdited(GlContext& ctx, const TextureObject& texture);  // other parameters
void TexMarkTexelsChanged(GlContext& ctx, const TextureObject& texture);

bool TexIsUnitEnabled(const GlContext& ctx, uint32_t unit);

// Those that the fragment program samples or, without one, those that the application has enabled.
Flags<UnitEnable> TexEnabledTargets(const GlContext& ctx, uint32_t unit);

// The unit no longer samples anything, until it is resolved again.
void TexForgetUnitTexture(GlContext& ctx, uint32_t unit);

}  // namespace zrv::gl
