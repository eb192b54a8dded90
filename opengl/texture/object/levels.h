// Texture objects and their level images in system memory: making, defining and freeing them.
#pragma once

#include "opengl/state/texture_object.h"
#include "opengl/texture/object/level_shape.h"

namespace zrv::gl {

// With one reference, or null.
TextureObject* TexCreateTextureObject(GlContext& ctx, GLuint name, TextureTarget target);

// The last reference deletes the object.
void TexDropReference(GlContext& ctx, TextureObject& texture);

constexpr LevelShape LevelShape::Of(const TextureLevel& level) {
  return {level.width, level.height, level.depth, level.border};
}

// Whether the level has texels at all, and level 0 of its chain would be within the target's limits.
bool TexLevelFits(const GlContext& ctx, const TextureObject& texture, int level, const LevelShape& shape);

// Gives a level of the current face its storage through the object's imageStoreProc.
bool TexDefineLevel(GlContext& ctx, TextureObject& texture, int level, GLenum internalFormat, const LevelShape& shape);

// Makes the formatClass of a depth texture follow its depthTextureMode.
void TexDeriveFormatClass(TextureObject& texture);

}  // namespace zrv::gl
