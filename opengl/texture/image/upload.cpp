/*
 * Fills S3TC levels from client images and turns textures that the driver compressed by itself
 * back into plain ones. Uploads copy ready blocks unchanged; plain pixels go straight to the
 * encoder if it can read their layout, and otherwise through a temporary RGBA copy. Undoing
 * compression decodes one level after another into newly defined storage. Both work on
 * texture.levels, so the caller must have selected the face.
 */
#include "opengl/texture/image/upload.h"

#include "opengl/base/call_if_set.h"
#include "opengl/base/cpu_features.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/state/compression_stats.h"
#include "opengl/state/pixel_state.h"
#include "opengl/state/proc_slots.h"
#include "opengl/state/texture_settings.h"
#include "opengl/texture/object/binding.h"
#include "opengl/texture/object/levels.h"
#include "opengl/texture/object/texture_memory.h"
#include "opengl/texture/span/transfer_state.h"
#include "opengl/texture/texel/average_color.h"

namespace zrv::gl {
namespace {

// Rows need no padding only if their size is a multiple of the alignment: at alignment 4, RGB
// bytes 4 wide (12) pass and 5 wide (15) do not. A set rowLength is refused even if it equals the
// width.
bool IsUnpackedTightly(const PixelStoreState& unpack, size_t rowBytes) {
  return rowBytes % unpack.alignment == 0 && unpack.rowLength == 0 && unpack.imageHeight == 0 &&
         unpack.skipPixels == 0 && unpack.skipRows == 0 && unpack.skipImages == 0;
}

// Decides whether client memory can be encoded in place: byte components in a known order, no
// pixel transfer that changes colours, and no gaps. With byte components, the component count is
// also the bytes per pixel.
bool EncoderCanRead(GlContext& ctx, const ClientPixels& client, int width) {
  const GLenum format = client.format;
  if (client.type != GL_UNSIGNED_BYTE) return false;
  if (format != GL_RGB && format != GL_BGR && format != GL_RGBA && format != GL_BGRA) return false;
  return !PixSummarizeTransfer(ctx).rgbaModified &&
         (client.packed || IsUnpackedTightly(ctx.pixel->unpack, width * PixComponentCount(format, client.type)));
}

// A `compressionLevel` has the image analysed too.
void EncodeForLevel(const GlContext& ctx, const TextureObject& texture, const TextureLevel& level,
                    const ByteImage& source, std::byte* blocks, CompressionStats& stats, int32_t compressionLevel) {
  // This format has its own encoder, which takes no options and leaves the stats untouched.
  if (level.internalFormat == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT) return TexEncodeDxt1AlphaImage(source, blocks);
  const EncodeOptions options{.useSse2 = (ctx.CpuFeatures & kCpuSse2) != 0,
                              .eighthsPalette = texture.eighthsPalette,
                              .analyse = compressionLevel != 0,
                              .compressionLevel = compressionLevel};
  TexEncodeS3tcImage(stats, source, level.texelCode, options, blocks);
}

bool TexUncompressLevel(GlContext& ctx, TextureObject& texture, int index) {
  TextureLevel& level = *texture.levels[index];
  // Read before the level is redefined, since the old blocks still need their old code.
  const TexelFormatCode code = level.texelCode;
  // Taken out of the level, or defining it anew would free them.
  std::byte* blocks = std::exchange(level.image, nullptr);
  if (!TexDefineLevel(ctx, texture, index, TexUncompressedFormatOf(level.internalFormat), LevelShape::Of(level))) {
    // The level gets its blocks back, so a failure loses no image.
    level.image = blocks;
    return false;
  }

  // Asked of the new format, after the redefinition; the decoder delivers red first.
  const bool blueFirst = level.texelFormat->nativeFormat == GL_BGRA;
  auto* texels = reinterpret_cast<Rgba8*>(level.image);
  for (int t = 0; t < level.height; ++t) {
    for (int s = 0; s < level.width; ++s, ++texels) {
      *texels = TexDecodeBlockTexel(code, s, t, level.width, blocks);
      if (blueFirst) std::swap((*texels)[kRed], (*texels)[kBlue]);
    }
  }
  // The blocks belong to this function since they were taken out of the level, and decoding needed
  // them until now.
  IcdFreeImage(blocks);
  return true;
}

}  // namespace

std::optional<TexelFormatCode> TexBlockFormatOf(GLenum format) {
  switch (format) {
    case GL_RGB_S3TC:
    case GL_RGB4_S3TC:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    // Both DXT1 formats share a code; where alpha matters, EncodeForLevel looks at the internal
    // format instead.
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return TEXEL_DXT1;
    case GL_RGBA4_S3TC:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT: return TEXEL_DXT3;
    case GL_RGBA_S3TC:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return TEXEL_DXT5;
    default: return std::nullopt;
  }
}

void TexEncodeForLevel(const GlContext& ctx, const TextureObject& texture, const TextureLevel& level,
                       const ByteImage& source, std::byte* blocks) {
  CompressionStats unjudged;
  EncodeForLevel(ctx, texture, level, source, blocks, unjudged, 0);
}

void TexUpdateAverageColor(const GlContext& ctx, TextureLevel& level) {
  // Cleared first, so the average stays unknown if the setting is off or the format has no
  // function for it.
  level.averageValid = false;
  if (ctx.textureSettings->averageColors > 0) CallIfSet(level.texelFormat->ComputeAverageColor, level);
}

CompressionStats TexUploadImage(GlContext& ctx, TextureObject& texture, int index, const ClientPixels& client,
                                int32_t compressionLevel) {
  CompressionStats stats;
  TextureLevel& level = *texture.levels[index];
  if (TexBlockFormatOf(client.format)) {
    // Copies as many bytes as the level holds, so the caller must have matched the blocks to the
    // level's format and size.
    ctx.procs->CopyMemoryBlock(level.image, client.pixels, level.imageBytes);
    TexUpdateAverageColor(ctx, level);
    return stats;
  }

  const TextureRegion image = TexWholeImage(texture, level);
  ByteImage slice{static_cast<const std::byte*>(client.pixels), image.width, image.height, client.format};
  OwnedArray<Rgba8> converted;
  if (!EncoderCanRead(ctx, client, image.width)) {
    // Leading with size_t keeps the product out of int: 2048 * 2048 * 512 is 2^31, one more than
    // an int holds. A failed allocation leaves the level's image unwritten.
    if (!converted.Allocate(size_t{1} * image.width * image.height * image.depth)) {
      IcdSetGlError(GL_OUT_OF_MEMORY);
      return stats;
    }
    TexUnpackInto(ctx, texture, index, image, client, TexRgba8Layout(converted.data(), image.width, image.height));
    slice.pixels = reinterpret_cast<const std::byte*>(converted.data());
    slice.format = GL_RGBA;
  }

  level.averageValid = false;
  // Averages the source pixels, which spares decoding the blocks. Images with several slices or a
  // border keep an unknown average.
  if (ctx.textureSettings->averageColors > 0 && image.depth == 1 && level.border == 0) {
    TexAverageClientImage(level, slice.pixels, slice.format, level.alphaBits > 0 || !converted.empty());
  }

  const size_t sliceBytes = BlockImageBytes(level.texelCode, image.width, image.height);
  for (int z = 0; z < image.depth; ++z, slice.pixels += slice.Bytes()) {
    // Only level 0 is analysed; the other levels are encoded with a compression level of 0.
    EncodeForLevel(ctx, texture, level, slice, level.image + z * sliceBytes, stats, index == 0 ? compressionLevel : 0);
  }
  return stats;
}

bool TexUndoAutoCompression(GlContext& ctx, TextureObject& texture) {
  if (!texture.autoCompressed) return true;
  TexReleaseVideoMemory(ctx, texture);
  TexMarkTextureChanged(ctx, texture);
  // Kept across the loop, so that redefining the levels has no lasting effect on the count.
  const int32_t levelCount = texture.levelCount;
  bool undone = true;
  for (int index = 0; undone && index < texture.levelSlots; ++index) {
    // Stops at the first failure. Levels already decoded stay plain, and since autoCompressed
    // remains set, a later call skips them and goes on with the rest.
    undone = !texture.levels[index]->compressed || TexUncompressLevel(ctx, texture, index);
  }
  texture.levelCount = levelCount;
  texture.autoCompressed = !undone;
  return undone;
}

}  // namespace zrv::gl
