// The argument checks of the commands that define or change level images. A refusal records its error.
#pragma once

#include <optional>

#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/object/level_shape.h"

namespace zrv::gl {

// Records the error, if it is one, and answers whether it was.
[[nodiscard]] bool RefusedWith(GLenum error);

constexpr bool IsDepthFormat(GLenum format) {
  return format == GL_DEPTH_COMPONENT || (format >= GL_DEPTH_COMPONENT16 && format <= GL_DEPTH_COMPONENT32);
}
constexpr bool IsDxtFormat(GLenum format) {
  return format >= GL_COMPRESSED_RGB_S3TC_DXT1_EXT && format <= GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}
// The names that came before the DXT ones.
constexpr bool IsOldS3tcFormat(GLenum format) { return format >= GL_RGB_S3TC && format <= GL_RGBA4_S3TC; }

// The formats of client pixels other than S3TC blocks, and the error, if any, of a type that goes with a format.
bool TexIsPlainClientFormat(GLenum format);
GLenum TexCheckClientType(GLenum format, GLenum type);

bool IsLevelIndex(const GlContext& ctx, GLint level);

// Whether `imageSize` is what a compressed image of that DXT format and size has to give.
bool IsCompressedImageSize(GLenum format, GLsizei width, GLsizei height, GLsizei imageSize);

struct ImageArguments {
  GLenum target;
  GLint level;
  GLenum internalFormat;
  int dimensions;
  LevelShape shape;
};

// The bound object, or null. The size limits are not looked at: a proxy may exceed them.
TextureObject* TexValidateImageArgs(GlContext& ctx, const ImageArguments& image, const ClientPixels& client);
GLenum TexCheckImageShape(const ImageArguments& image);

// A region as the application gives it, whose offsets are negative in the border.
struct SubImageArguments {
  GLenum target;
  GLint level;
  int dimensions;
  TextureRegion region;
};

// The bound object, or null. Nothing about its levels has been checked yet.
TextureObject* TexValidateSubImageArgs(GlContext& ctx, const SubImageArguments& update, GLenum format, GLenum type);

// The region counted from the level's first stored texel. Nothing when it is refused, or empty.
std::optional<TextureRegion> TexCheckSubImageRange(const SubImageArguments& update, const TextureLevel& level);

}  // namespace zrv::gl
