/*
 * Carries the commands that define a whole level image from their arguments to the stored texels,
 * and reads compressed levels back. Immediate and display-list uploads meet in TexSpecifyImage,
 * which validates them and passes them to DefineImage; glCompressedTexImage2DARB validates by its
 * own rules and joins there. DefineImage then runs TexBeginNewImage, StoreImage and
 * TexFinishNewImage in that order. The first points texture.levels at the target's face, and the
 * later steps work through that pointer. StoreImage may pick an S3TC format for an image that did
 * not ask for one.
 */
#include "opengl/texture/image/specify.h"

#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/base/implementation_limits.h"
#include "opengl/base/texture_unit_counts.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/state/active_texture.h"
#include "opengl/state/compression_stats.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/image/upload.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/entries.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/texel/analysis.h"

namespace zrv::gl {
namespace {

// Automatic compression.

struct AutoCompression {
  GLenum format = 0;  // 0: not for this internal format
  int32_t level = 0;  // 0: off; negative: keep the result without judging it
};

// The numbers 3 and 4 are the old component counts that OpenGL still takes as internal formats.
// GL_R3_G3_B2 is tested by itself because its value lies outside the range from GL_RGB4 to
// GL_RGB16. Formats with alpha go to DXT5, the others to DXT1; luminance, for one, matches neither
// test and stays off.
AutoCompression AutoCompressionOf(const TextureSettings& settings, GLenum format) {
  if (format == 3 || format == GL_RGB || format == GL_R3_G3_B2 || (format >= GL_RGB4 && format <= GL_RGB16)) {
    return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, settings.autoCompressRgb};
  }
  if (format == 4 || format == GL_RGBA || (format >= GL_RGBA2 && format <= GL_RGBA16)) {
    return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, settings.autoCompressRgba};
  }
  return {};
}

template <typename Predicate>
bool AnyOtherLevel(const TextureObject& texture, int index, Predicate matches) {
  // Looks through the current face alone, and passes over the level at `index` and slots without
  // an image.
  return std::ranges::any_of(std::span(texture.levels, texture.levelSlots), [&](const TextureLevel* level) {
    return level != texture.levels[index] && level->image && matches(*level);
  });
}

// All levels need one format, so the first image decides for the rest.
bool WillAutoCompress(const GlContext& ctx, const TextureObject& texture, const ImageArguments& image,
                      const ClientPixels& client, const AutoCompression& compression) {
  if (!ctx.textureSettings->textureCompression || compression.level == 0) return false;
  // Without pixels there is nothing to compress, and the compressed formats take no border.
  if (texture.targetIndex != kTexture2D || !client.pixels || image.shape.border != 0) return false;
  // An image that is replaced once will be again, and judging it each time would cost too much.
  if (compression.level > 0 && texture.levels[image.level]->image) return false;
  // Further levels follow the first while they ask for the same format. A new start needs level 0
  // and no other image, so an object whose level 1 arrives first stays uncompressed.
  if (texture.autoCompressed) return image.internalFormat == texture.autoSourceFormat;
  return image.level == 0 && !AnyOtherLevel(texture, 0, [](const TextureLevel&) { return true; });
}

// Once compression has been undone, further images have to join the levels that came out of it.
GLenum FormatToJoin(TextureObject& texture, const ImageArguments& image, const AutoCompression& compression) {
  // Say GL_RGB levels 0 and 1 were compressed and then undone. A GL_RGB level 2 now gets the
  // uncompressed format that those two carry, because levels of different formats would not make a
  // complete chain.
  if (image.internalFormat != texture.autoSourceFormat) return image.internalFormat;
  const GLenum uncompressed = TexUncompressedFormatOf(compression.format);
  const auto cameOut = [&](const TextureLevel& level) { return level.internalFormat == uncompressed; };
  return AnyOtherLevel(texture, image.level, cameOut) ? uncompressed : image.internalFormat;
}

// Storing.

void FillLevel(GlContext& ctx, TextureObject& texture, int index, const ClientPixels& client) {
  TextureLevel& level = *texture.levels[index];
  const TextureRegion whole = TexWholeImage(texture, level);
  const bool isWholeLevel = whole.height == level.height;
  // A 1D image with a border fills one row of three, so it needs the window, unless the client
  // sends blocks, which the pixel path cannot read.
  if (level.compressed && (isWholeLevel || TexBlockFormatOf(client.format))) {
    TexUploadImage(ctx, texture, index, client, 0);
    return;
  }
  if (!TexStoreIntoLevel(ctx, texture, index, whole, client)) {
    // A window that fails to open has recorded its error, and the level keeps its texels.
    if (TexelWindow window(ctx, texture, index, whole); window) {
      TexUnpackInto(ctx, texture, index, whole, client, window.Layout());
      window.Commit();
    }
  }
  // Comes last, since the store above has put the old average out of date.
  if (texture.dimensions == 2) TexUpdateAverageColor(ctx, level);
}

bool StoreImage(GlContext& ctx, TextureObject& texture, const ImageArguments& image, const ClientPixels& client) {
  const AutoCompression compression = AutoCompressionOf(*ctx.textureSettings, image.internalFormat);
  if (WillAutoCompress(ctx, texture, image, client, compression)) {
    if (!TexDefineLevel(ctx, texture, image.level, compression.format, image.shape)) return false;
    const CompressionStats stats = TexUploadImage(ctx, texture, image.level, client, compression.level);
    // Level 0 alone is judged, as the levels after it have to share its format. A negative setting
    // keeps even level 0 without a look at the stats.
    if (image.level != 0 || compression.level < 0 || TexAcceptCompression(stats, compression.level)) {
      texture.autoCompressed = true;
      texture.autoSourceFormat = image.internalFormat;
      return true;
    }
    // The trial result was not good enough: let it go before the level is defined again in a plain
    // format below.
    texture.levelReleaseProc(ctx, texture, image.level);
  }

  // A plain image is about to join, so levels that were compressed automatically go back first.
  // The lookup in FormatToJoin depends on the formats that this leaves behind.
  if (!TexUndoAutoCompression(ctx, texture)) return false;
  if (!TexDefineLevel(ctx, texture, image.level, FormatToJoin(texture, image, compression), image.shape)) return false;
  if (client.pixels) FillLevel(ctx, texture, image.level, client);
  return true;
}

void DefineImage(GlContext& ctx, TextureObject& bound, const ImageArguments& image, const ClientPixels& client) {
  // From here on the object that TexBeginNewImage returns is the one to use, not `bound`. A failed
  // store skips the finishing step, so no change is announced.
  TextureObject* texture = TexBeginNewImage(ctx, bound, image, client.type);
  if (texture && StoreImage(ctx, *texture, image, client)) TexFinishNewImage(ctx, *texture, image);
}

// False when the arguments are refused.
bool SpecifyLevel(GlContext& ctx, const ImageArguments& image, const ClientPixels& client) {
  TextureObject* texture = TexValidateImageArgs(ctx, image, client);
  if (texture) DefineImage(ctx, *texture, image, client);
  return texture != nullptr;
}

// A negative level stands for the levels up to its magnitude, one after the other in one buffer.
void SpecifyChain(GlContext& ctx, ImageArguments image, ClientPixels client) {
  // With 12 levels, -11 is the lowest value allowed and stands for levels 0 to 11. The test also
  // keeps the negation below from overflowing.
  if (image.level <= -ctx.limits->maxTextureLevels) return IcdSetGlError(GL_INVALID_VALUE);
  const TexelFormatCode stride = TexBlockFormatOf(client.format).value_or(TEXEL_DXT1);
  const int last = -image.level;
  for (image.level = 0; image.level <= last && SpecifyLevel(ctx, image, client); ++image.level) {
    // Null stays null, so the whole chain is defined without texels. Otherwise each step passes
    // the blocks just read: for DXT1, 32 bytes after an 8 x 8 level and 8 after a 4 x 4 one.
    if (client.pixels) {
      client.pixels =
          static_cast<const std::byte*>(client.pixels) + BlockImageBytes(stride, image.shape.width, image.shape.height);
    }
    image.shape = image.shape.Halved();
  }
}

// Asks which texel format an upload would get instead of comparing names, so a generic request
// that ends up in blocks counts too. No format at all answers false.
bool IsStoredInBlocks(const GlContext& ctx, GLenum internalFormat) {
  GLenum baseFormat = 0;
  const TexelFormat* format = TexChooseTexelFormat(ctx, internalFormat, GL_UNSIGNED_BYTE, baseFormat);
  return format && IsS3tc(format->code);
}

bool NeedsCompressionSetting(const ImageArguments& image) {
  if (image.dimensions == 2) return image.internalFormat == GL_RGB_S3TC || image.internalFormat == GL_RGB4_S3TC;
  return image.dimensions == 3 && IsOldS3tcFormat(image.internalFormat);
}

void TexSpecifyImage(GlContext& ctx, const ImageArguments& image, const ClientPixels& client) {
  if (RefusedInsidePrimitive(ctx)) return;
  if (!ctx.textureSettings->textureCompression && NeedsCompressionSetting(image)) return IcdSetGlError(GL_INVALID_ENUM);
  // Negative levels that do not meet these conditions go on to the ordinary validation.
  if (image.level < 0 && image.dimensions == 2 && IsStoredInBlocks(ctx, image.internalFormat)) {
    return SpecifyChain(ctx, image, client);
  }
  SpecifyLevel(ctx, image, client);
}

template <int kDimensions>
ImageArguments Arguments(GLenum target, GLint level, GLenum internalFormat, GLint border, GLsizei width,
                         GLsizei height = 1, GLsizei depth = 1) {
  return {target, level, internalFormat, kDimensions, LevelShape::Of(kDimensions, width, height, depth, border)};
}

// Commands.

void TexTexImage1D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border, GLenum format,
                   GLenum type, const void* pixels) {
  // `packed` keeps its default of false, so the unpack state of the context applies to the pixels.
  TexSpecifyImage(CurrentContext(), Arguments<1>(target, level, internalFormat, border, width), {format, type, pixels});
}

void TexTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                   GLenum format, GLenum type, const void* pixels) {
  TexSpecifyImage(CurrentContext(), Arguments<2>(target, level, internalFormat, border, width, height),
                  {format, type, pixels});
}

void TexTexImage3DEXT(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                      GLint border, GLenum format, GLenum type, const void* pixels) {
  TexSpecifyImage(CurrentContext(), Arguments<3>(target, level, internalFormat, border, width, height, depth),
                  {format, type, pixels});
}

// Returns the error to record, or what TexCheckImageShape answers once the rest has passed. When
// several arguments are wrong, the order of the tests decides which error the application sees.
GLenum TexValidateCompressedImageArgs(const GlContext& ctx, const ImageArguments& image, GLsizei imageSize) {
  const LevelShape& shape = image.shape;
  if (!ctx.textureSettings->textureCompression) return GL_INVALID_ENUM;
  if (image.target != GL_TEXTURE_2D && !IsCubeFace(image.target)) return GL_INVALID_ENUM;
  if (IsCubeFace(image.target) && shape.width != shape.height) return GL_INVALID_VALUE;
  if (!IsDxtFormat(image.internalFormat)) return GL_INVALID_ENUM;
  if (shape.border != 0) return GL_INVALID_OPERATION;
  // An 8 x 8 DXT1 image has 4 blocks of 8 bytes, so its size is 32.
  if (!IsCompressedImageSize(image.internalFormat, shape.width, shape.height, imageSize)) return GL_INVALID_VALUE;
  if (ctx.activeTexture->ActiveTextureUnit >= ctx.textureUnitCounts->MaxTextureImageUnits) return GL_INVALID_OPERATION;
  return IsLevelIndex(ctx, image.level) ? TexCheckImageShape(image) : GL_INVALID_VALUE;
}

void TexCompressedTexImage2DARB(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height,
                                GLint border, GLsizei imageSize, const void* data) {
  GlContext& ctx = CurrentContext();
  const ImageArguments image = Arguments<2>(target, level, internalFormat, border, width, height);
  if (RefusedInsidePrimitive(ctx) || RefusedWith(TexValidateCompressedImageArgs(ctx, image, imageSize))) return;
  // Passing the internal format as the client format marks the data as blocks, which is how
  // FillLevel recognises them. Validation admits the 2D target and cube faces alone, and the
  // dereference relies on that.
  DefineImage(ctx, *TexGetTargetObject(ctx, target), image, {internalFormat, GL_UNSIGNED_BYTE, data});
}

// No compressed format is defined for one or three dimensions.
template <typename... Parameters>
void RefuseCompressedImage(Parameters...) {
  GlContext& ctx = CurrentContext();
  if (!RefusedInsidePrimitive(ctx) && !RefusedWithoutImageUnit(ctx)) IcdSetGlError(GL_INVALID_ENUM);
}

void TexGetCompressedTexImageARB(GLenum target, GLint index, void* image) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx) || RefusedWithoutImageUnit(ctx)) return;
  TextureObject* texture = TexGetTargetObject(ctx, target);
  if (!texture) return IcdSetGlError(GL_INVALID_ENUM);
  if (!IsLevelIndex(ctx, index)) return IcdSetGlError(GL_INVALID_VALUE);

  // Goes through faceLevels and leaves texture.levels alone, so a query does not change the
  // current face.
  const TextureLevel& level = *texture->faceLevels[FaceOf(target)][index];
  if (!level.image) return;
  if (!level.compressed || IsOldS3tcFormat(level.internalFormat)) return IcdSetGlError(GL_INVALID_OPERATION);
  // Must come before the copy, which would otherwise miss newer texels. The pointer and size are
  // read from the level after this call.
  TexReadBackIfNewer(ctx, *texture);
  // Copies the blocks as they are, without the pack state; the application's buffer must hold
  // imageBytes.
  ctx.procs->CopyMemoryBlock(image, level.image, level.imageBytes);
}

}  // namespace

TextureObject* TexBeginNewImage(GlContext& ctx, TextureObject& bound, const ImageArguments& image, GLenum clientType) {
  // A proxy only asks whether an image would fit, so it gets no error here.
  if (!IsProxy(bound.targetIndex) && !TexLevelFits(ctx, bound, image.level, image.shape)) {
    IcdSetGlError(GL_INVALID_VALUE);
    return nullptr;
  }
  TextureObject& texture = TexRunUnbindHook(ctx, bound);
  texture.clientType = clientType;
  // Has to be set before StoreImage, which indexes levels without naming a face.
  texture.levels = texture.faceLevels[FaceOf(image.target)];
  return &texture;
}

void TexFinishNewImage(GlContext& ctx, TextureObject& texture, const ImageArguments& image) {
  const int face = FaceOf(image.target);
  const LevelShape& shape = image.shape;
  // Mipmaps computed from the previous image no longer match this face.
  texture.faceMipsDefined[face] = false;
  texture.regionChangedProc(ctx, texture, image.level, face, {0, 0, 0, shape.width, shape.height, shape.depth});
  TexMarkTextureChanged(ctx, texture);
}

void TexImage1DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLint border,
                        GLenum format, GLenum type, const void* pixels) {
  // List data is read as tight, whatever the unpack state is when the list runs.
  TexSpecifyImage(ctx, Arguments<1>(target, level, internalFormat, border, width), {format, type, pixels, true});
}

void TexImage2DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLint border, GLenum format, GLenum type, const void* pixels) {
  TexSpecifyImage(ctx, Arguments<2>(target, level, internalFormat, border, width, height),
                  {format, type, pixels, true});
}

void TexImage3DFromList(GlContext& ctx, GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                        GLsizei depth, GLint border, GLenum format, GLenum type, const void* pixels) {
  TexSpecifyImage(ctx, Arguments<3>(target, level, internalFormat, border, width, height, depth),
                  {format, type, pixels, true});
}

void TexInstallImageEntries(DispatchTable& table) {
  table.glTexImage1D = TexTexImage1D;
  table.glTexImage2D = TexTexImage2D;
  table.glTexImage3DEXT = TexTexImage3DEXT;
  // The type of each table slot settles the template's parameters, so one body serves both
  // signatures.
  table.glCompressedTexImage1DARB = RefuseCompressedImage;
  table.glCompressedTexImage2DARB = TexCompressedTexImage2DARB;
  table.glCompressedTexImage3DARB = RefuseCompressedImage;
  table.glGetCompressedTexImageARB = TexGetCompressedTexImageARB;
}

}  // namespace zrv::gl
