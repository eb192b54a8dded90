/*
 * Computes one average colour for a texture level, from client pixels or from the stored image,
 * and marks it valid. Both entry points choose a reader that turns a texel or a block into four
 * sums, and Average walks the items and divides by shifts. Widths and heights therefore have to
 * match their stored logarithms. Formats without alpha are mostly given full alpha after the
 * averaging, since Average writes all four channels.
 */
#include "opengl/texture/texel/average_color.h"

#include "opengl/texture/texel/texel_layouts.h"

namespace zrv::gl {
namespace {

using Sums = std::array<uint32_t, 4>;

// Items are texels or blocks. Each row is averaged, by a shift, before the rows are.
struct Grid {
  int32_t columns;
  int32_t rows;
  std::array<int32_t, 4> rowShift;
  int32_t totalShift;
  size_t itemBytes;
};

template <typename Read>
void Average(TextureLevel& level, const std::byte* item, const Grid& grid, Read read) {
  Sums total{};
  for (int32_t row = 0; row < grid.rows; ++row) {
    Sums rowSum{};
    // The item pointer runs on from one row to the next, so rows must be tightly packed, without
    // alignment padding.
    for (int32_t column = 0; column < grid.columns; ++column, item += grid.itemBytes) {
      const Sums values = read(item);
      for (size_t i = 0; i < values.size(); ++i) rowSum[i] += values[i];
    }
    // Dividing each row first keeps the totals small enough for 32 bits. The fraction is dropped
    // each time: a row of 1 and 2 adds 1.
    for (size_t i = 0; i < total.size(); ++i) total[i] += rowSum[i] >> grid.rowShift[i];
  }
  for (size_t i = 0; i < total.size(); ++i) level.averageColor[i] = static_cast<uint8_t>(total[i] >> grid.totalShift);
  level.averageValid = true;
}

template <typename Read>
void AverageTexels(TextureLevel& level, const std::byte* image, size_t texelBytes, Read read) {
  const int32_t shift = level.widthLog2;
  Average(level, image,
          {level.innerWidth, level.innerHeight, {shift, shift, shift, shift}, level.heightLog2, texelBytes}, read);
}

uint32_t ByteAt(const std::byte* bytes, size_t index) { return std::to_integer<uint32_t>(bytes[index]); }

template <typename Layout>
void AveragePacked(TextureLevel& level) {
  AverageTexels(level, level.image, sizeof(uint16_t),
                [](const std::byte* texel) { return Layout::Fields(LoadUnaligned<uint16_t>(texel)); });
}

uint32_t SumOfExplicitAlphas(const std::byte* block) {
  uint32_t sum = 0;
  // The loop stops once only zero bits are left, as the remaining alphas add nothing.
  for (uint64_t alphas = LoadUnaligned<uint64_t>(block); alphas != 0; alphas >>= 4) sum += alphas & 0xF;
  return sum;
}

// The end points of the blocks stand for their texels.
void AverageBlocks(TextureLevel& level) {
  const TexelFormatCode code = level.texelCode;
  // A level narrower than a block still has one block, so the logarithm stops at 0.
  const int32_t columnsLog2 = std::max(level.widthLog2 - 2, 0);
  // Each block contributes two end points. A row 16 texels wide has 4 blocks and 8 end points,
  // hence a shift of 2 + 1 = 3.
  const int32_t twoEach = columnsLog2 + 1;
  const int32_t sixteenEach = columnsLog2 + 4;
  const Grid grid{std::max(level.innerWidth / kBlockEdge, 1),
                  std::max(level.innerHeight / kBlockEdge, 1),
                  {twoEach, twoEach, twoEach, code == TEXEL_DXT3 ? sixteenEach : twoEach},
                  std::max(level.heightLog2 - 2, 0),
                  BlockBytes(code)};

  Average(level, level.image, grid, [&](const std::byte* block) {
    // The colour part comes last in a block, after any alpha part, and begins with its two end
    // points.
    const auto ends = LoadUnaligned<std::array<uint16_t, 2>>(block + grid.itemBytes - kColorBlockBytes);
    const Sums first = texel::Rgb565::Fields(ends[0]);
    const Sums second = texel::Rgb565::Fields(ends[1]);
    const uint32_t alpha = code == TEXEL_DXT3 ? SumOfExplicitAlphas(block) : ByteAt(block, 0) + ByteAt(block, 1);
    return Sums{first[kRed] + second[kRed], first[kGreen] + second[kGreen], first[kBlue] + second[kBlue], alpha};
  });
}

}  // namespace

void TexAverageClientImage(TextureLevel& level, const std::byte* pixels, GLenum format, bool keepAlpha) {
  const bool hasAlpha = format == GL_RGBA || format == GL_BGRA;
  // Red and blue sit at bytes 0 and 2 in either order, so blue is found at 2 - redAt. A format not
  // named here is read as three bytes with blue first.
  const size_t redAt = format == GL_RGB || format == GL_RGBA ? 0 : 2;
  AverageTexels(level, pixels, hasAlpha ? 4 : 3, [&](const std::byte* texel) {
    return Sums{ByteAt(texel, redAt), ByteAt(texel, 1), ByteAt(texel, 2 - redAt), hasAlpha ? ByteAt(texel, 3) : 0};
  });
  if (!hasAlpha || !keepAlpha) level.averageColor[kAlpha] = UINT8_MAX;
}

void TexAverageStoredImage(TextureLevel& level) {
  const TexelFormatCode code = level.texelCode;
  switch (code) {
    case TEXEL_L8:
    case TEXEL_A8:
    case TEXEL_I8:
      // The single channel goes to the red slot, even for TEXEL_A8, and the other three averages
      // are 0.
      return AverageTexels(level, level.image, 1, [](const std::byte* texel) { return Sums{ByteAt(texel, 0)}; });
    case TEXEL_LA8:
      return AverageTexels(level, level.image, 2, [](const std::byte* texel) {
        return Sums{ByteAt(texel, 0), 0, 0, ByteAt(texel, 1)};
      });
    case TEXEL_RGB565: AveragePacked<texel::Rgb565>(level); break;
    case TEXEL_ARGB4444: return AveragePacked<texel::Argb4444>(level);
    case TEXEL_ARGB1555: return AveragePacked<texel::Argb1555>(level);
    case TEXEL_DXT1:
    case TEXEL_DXT3:
    case TEXEL_DXT5: AverageBlocks(level); break;
    default:
      // Alpha is kept just for the two formats named here; any other layout that arrives with a
      // fourth byte gets 255 instead.
      return TexAverageClientImage(level, level.image, level.texelFormat->nativeFormat,
                                   code == TEXEL_BGRA8 || code == TEXEL_RGBA8);
  }
  // Only the cases that break arrive here; those that return have settled their alpha already.
  if (level.texelFormat->alphaBits == 0) level.averageColor[kAlpha] = UINT8_MAX;
}

}  // namespace zrv::gl
