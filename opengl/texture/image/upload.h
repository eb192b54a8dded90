// Getting client images into S3TC levels, and undoing the compression that the driver chose by itself.
#pragma once

#include <optional>

#include "opengl/texture/image/level_transfer.h"
#include "opengl/texture/texel/s3tc_encode.h"

namespace zrv::gl {

// The blocks that client data of this format consists of; nothing for plain pixels.
std::optional<TexelFormatCode> TexBlockFormatOf(GLenum format);

// Fills a whole compressed level of the current face, from blocks of its own format or from plain pixels, and answers
// what the encoder measured of the image. With a `compressionLevel` above 0, level 0 is analysed and may be left
// empty: TexAcceptCompression then says no to what this answers.
CompressionStats TexUploadImage(GlContext& ctx, TextureObject& texture, int level, const ClientPixels& client,
                                int32_t compressionLevel);

// Runs the encoder that the level's internal format calls for.
void TexEncodeForLevel(const GlContext& ctx, const TextureObject& texture, const TextureLevel& level,
                       const ByteImage& source, std::byte* blocks);

// Computes the level's average colour if the context wants those, else marks it as unknown.
void TexUpdateAverageColor(const GlContext& ctx, TextureLevel& level);

// The internal format of a level whose automatic compression to this one has been undone.
constexpr GLenum TexUncompressedFormatOf(GLenum compressedFormat) {
  return compressedFormat == GL_COMPRESSED_RGB_S3TC_DXT1_EXT ? GL_RGB8 : GL_RGBA8;
}

// Does nothing unless the texture is autoCompressed. False, with GL_OUT_OF_MEMORY recorded, when it still is.
[[nodiscard]] bool TexUndoAutoCompression(GlContext& ctx, TextureObject& texture);

}  // namespace zrv::gl
