/*
 * Turns the arguments of an image command into either the bound texture object or a recorded GL
 * error. Most checks here only return an error code, which RefusedWith records at the end;
 * CheckAxis records its own. An update is checked in two steps: TexValidateSubImageArgs settles
 * target, format, type and level index, and TexCheckSubImageRange then places the region in the
 * level found with them. Where several arguments are wrong, the order of the tests decides which
 * error the application sees.
 */
#include "opengl/texture/image/checks.h"

#include <bit>

#include "opengl/base/implementation_limits.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/texture_object.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/object/binding.h"

namespace zrv::gl {
namespace {

GLenum CheckInternalFormat(const GlContext& ctx, const TextureObject& texture, const ImageArguments& image,
                           const ClientPixels& client) {
  GLenum baseFormat = 0;
  const TexelFormat* stored = TexChooseTexelFormat(ctx, image.internalFormat, client.type, baseFormat);
  // The blue-first formats are for pbuffer images alone.
  if (!stored || image.internalFormat == GL_BGR || image.internalFormat == GL_BGRA) return GL_INVALID_ENUM;

  // Depth texels need both a target up to kProxyTexture2D in index order and depth pixels from the
  // client. CheckImage refuses the opposite mix, depth pixels for a colour format.
  const bool takesDepth = texture.targetIndex <= kProxyTexture2D && client.format == GL_DEPTH_COMPONENT;
  if (baseFormat == GL_DEPTH_COMPONENT && !takesDepth) return GL_INVALID_OPERATION;
  // S3TC blocks from the client must already be in the stored format: DXT5 blocks for a level that
  // is to be stored as DXT1 give GL_INVALID_OPERATION.
  const std::optional<TexelFormatCode> blocks = TexBlockFormatOf(client.format);
  return blocks && *blocks != stored->code ? GL_INVALID_OPERATION : GL_NO_ERROR;
}

GLenum CheckImage(const GlContext& ctx, const TextureObject* texture, const ImageArguments& image,
                  const ClientPixels& client) {
  if (!texture || texture->dimensions != image.dimensions) return GL_INVALID_ENUM;
  // GL_NO_ERROR is zero, so the branch is taken for a real error only.
  if (const GLenum error = TexCheckClientType(client.format, client.type)) return error;
  if (!TexIsPlainClientFormat(client.format) && !IsOldS3tcFormat(client.format)) return GL_INVALID_ENUM;
  if (client.format == GL_DEPTH_COMPONENT && !IsDepthFormat(image.internalFormat)) return GL_INVALID_OPERATION;
  if (!IsLevelIndex(ctx, image.level)) return GL_INVALID_VALUE;
  if (const GLenum error = CheckInternalFormat(ctx, *texture, image, client)) return error;
  if (const GLenum error = TexCheckImageShape(image)) return error;

  // Rectangle textures have further limits: no colour indices, no level but 0 and no border.
  if (texture->targetIndex != kTextureRectangle && texture->targetIndex != kProxyTextureRectangle) return GL_NO_ERROR;
  if (client.format == GL_COLOR_INDEX) return GL_INVALID_ENUM;
  return image.level == 0 && image.shape.border == 0 ? GL_NO_ERROR : GL_INVALID_VALUE;
}

GLenum CheckSubImage(const GlContext& ctx, const TextureObject* texture, const SubImageArguments& update, GLenum format,
                     GLenum type) {
  // A proxy holds no texels to update. The level index is tested last, and callers index the level
  // array with it once this has passed.
  if (!texture || IsProxy(texture->targetIndex) || texture->dimensions != update.dimensions) return GL_INVALID_ENUM;
  if (const GLenum error = TexCheckClientType(format, type)) return error;
  if (!TexIsPlainClientFormat(format) && !IsDxtFormat(format)) return GL_INVALID_ENUM;
  return IsLevelIndex(ctx, update.level) ? GL_NO_ERROR : GL_INVALID_VALUE;
}

bool TexCheckImageSize(int32_t size, int32_t border, GLenum target) {
  // The size includes both borders. This test also keeps negative sizes from the bit count below,
  // where the lowest int32_t would count as a single bit.
  if (size < 2 * border) return false;
  const bool anySize = target == GL_TEXTURE_RECTANGLE || target == GL_PROXY_TEXTURE_RECTANGLE;
  // At most one bit set means zero or a power of two. With a border of 1, 66 leaves 64 and passes,
  // while 65 leaves 63, which has six bits, and fails.
  return anySize || std::popcount(static_cast<uint32_t>(size - 2 * border)) <= 1;
}

// Moves the offset into stored texels. False when the range is refused, or empty.
bool CheckAxis(int32_t& offset, int32_t size, int32_t levelSize, int32_t border) {
  // levelSize counts both borders. For a level of 66 with a border of 1, offset -1 and size 66 end
  // at 65, which is just allowed, and the offset becomes 0. The sum is made in 64 bits so that a
  // huge offset cannot wrap round into range.
  if (size < 0 || offset < -border || int64_t{offset} + size > levelSize - border) {
    IcdSetGlError(GL_INVALID_VALUE);
    return false;
  }
  offset += border;
  return size > 0;
}

}  // namespace

bool RefusedWith(GLenum error) {
  if (error != GL_NO_ERROR) IcdSetGlError(error);
  return error != GL_NO_ERROR;
}

// A packed type fixes the number of components, so a known packed type with the wrong format is
// GL_INVALID_OPERATION and an unknown type GL_INVALID_ENUM. The plain types pass with whatever
// format they come with; callers judge the format separately.
GLenum TexCheckClientType(GLenum format, GLenum type) {
  switch (type) {
    case GL_BITMAP: return format == GL_COLOR_INDEX ? GL_NO_ERROR : GL_INVALID_ENUM;
    case GL_UNSIGNED_BYTE_3_3_2:
    case GL_UNSIGNED_BYTE_2_3_3_REV:
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_5_6_5_REV: return format == GL_RGB || format == GL_BGR ? GL_NO_ERROR : GL_INVALID_OPERATION;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_4_4_4_4_REV:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_1_5_5_5_REV:
    case GL_UNSIGNED_INT_8_8_8_8:
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_10_10_10_2:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
      return format == GL_RGBA || format == GL_BGRA || format == GL_ABGR_EXT ? GL_NO_ERROR : GL_INVALID_OPERATION;
    default: return type >= GL_BYTE && type <= GL_FLOAT ? GL_NO_ERROR : GL_INVALID_ENUM;
  }
}

bool TexIsPlainClientFormat(GLenum format) {
  // The range runs over consecutive enumerants from depth through the single channels, RGB and
  // RGBA to luminance-alpha. GL_STENCIL_INDEX lies just below it and stays out.
  return format == GL_COLOR_INDEX || (format >= GL_DEPTH_COMPONENT && format <= GL_LUMINANCE_ALPHA) ||
         format == GL_ABGR_EXT || format == GL_BGR || format == GL_BGRA || format == GL_DUDV_ZRV ||
         format == GL_DU8DV8_ZRV;
}

bool IsLevelIndex(const GlContext& ctx, GLint level) { return level >= 0 && level < ctx.limits->maxTextureLevels; }

bool IsCompressedImageSize(GLenum format, GLsizei width, GLsizei height, GLsizei imageSize) {
  // A side shorter than a block still takes a whole one. DXT1 spends 8 bytes on 16 texels and the
  // others 16, so 8 by 8 gives 32 bytes in DXT1, and 2 by 2 gives 16 in DXT5.
  const int64_t texels = int64_t{std::max(width, kBlockEdge)} * std::max(height, kBlockEdge);
  return imageSize == (TexBlockFormatOf(format) == TEXEL_DXT1 ? texels / 2 : texels);
}

GLenum TexCheckImageShape(const ImageArguments& image) {
  const auto [width, height, depth, border] = image.shape;
  // The border is tested first, so the size checks only see 0 or 1.
  const bool valid = (border == 0 || border == 1) && TexCheckImageSize(width, border, image.target) &&
                     TexCheckImageSize(height, border, image.target) && TexCheckImageSize(depth, border, image.target);
  return valid ? GL_NO_ERROR : GL_INVALID_VALUE;
}

TextureObject* TexValidateImageArgs(GlContext& ctx, const ImageArguments& image, const ClientPixels& client) {
  // An oblong cube face is refused ahead of the other tests. When the face is square, RefusedWith
  // gets GL_NO_ERROR, records nothing and lets the next test run.
  const bool oblongFace = image.dimensions == 2 && IsCubeFace(image.target) && image.shape.width != image.shape.height;
  if (RefusedWith(oblongFace ? GL_INVALID_VALUE : GL_NO_ERROR) || RefusedWithoutImageUnit(ctx)) return nullptr;
  TextureObject* texture = TexGetTargetObject(ctx, image.target);
  return RefusedWith(CheckImage(ctx, texture, image, client)) ? nullptr : texture;
}

TextureObject* TexValidateSubImageArgs(GlContext& ctx, const SubImageArguments& update, GLenum format, GLenum type) {
  if (RefusedWithoutImageUnit(ctx)) return nullptr;
  TextureObject* texture = TexGetTargetObject(ctx, update.target);
  return RefusedWith(CheckSubImage(ctx, texture, update, format, type)) ? nullptr : texture;
}

std::optional<TextureRegion> TexCheckSubImageRange(const SubImageArguments& update, const TextureLevel& level) {
  if (RefusedWith(level.image ? GL_NO_ERROR : GL_INVALID_OPERATION)) return std::nullopt;
  TextureRegion region = update.region;
  // The first axis that is refused or empty ends the chain, so at most one error is recorded.
  // Below three dimensions z stays as given and is not moved past the border.
  const bool valid = CheckAxis(region.x, region.width, level.width, level.border) &&
                     CheckAxis(region.y, region.height, level.height, level.border) &&
                     (update.dimensions < 3 || CheckAxis(region.z, region.depth, level.depth, level.border));
  return valid ? std::optional(region) : std::nullopt;
}

}  // namespace zrv::gl
