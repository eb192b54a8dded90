// Texture objects and their level images in system memory: making, defining and freeing them.
#pragma once

#include <algorithm>

#include "opengl/state/texture_object.h"

namespace zrv::gl {

// With one reference, or null.
TextureObject* TexCreateTextureObject(GlContext& ctx, GLuint name, TextureTarget target);

// The last reference deletes the object.
void TexDropReference(GlContext& ctx, TextureObject& texture);

// The sizes include the border, in the dimensions that the texture lacks too.
struct LevelShape {
  int32_t width;
  int32_t height;
  int32_t depth;
  int32_t border;

  static constexpr LevelShape Of(int dimensions, int width, int height, int depth, int border) {
    const int32_t oneTexel = border == 1 ? 3 : 1;
    return {width, dimensions >= 2 ? height : oneTexel, dimensions >= 3 ? depth : oneTexel, border};
  }
  static constexpr LevelShape Of(const TextureLevel& level) {
    return {level.width, level.height, level.depth, level.border};
  }

  // Of the next mipmap level.
  constexpr LevelShape Halved() const {
    const auto halve = [&](int32_t size) { return std::max((size - 2 * border) / 2, 1) + 2 * border; };
    return {halve(width), halve(height), halve(depth), border};
  }

  bool operator==(const LevelShape&) const = default;
};

// Whether the level has texels at all, and level 0 of its chain would be within the target's limits.
bool TexLevelFits(const GlContext& ctx, const TextureObject& texture, int level, const LevelShape& shape);

// Gives a level of the current face its storage through the object's imageStoreProc.
bool TexDefineLevel(GlContext& ctx, TextureObject& texture, int level, GLenum internalFormat, const LevelShape& shape);

// Makes the formatClass of a depth texture follow its depthTextureMode.
void TexDeriveFormatClass(TextureObject& texture);

}  // namespace zrv::gl
