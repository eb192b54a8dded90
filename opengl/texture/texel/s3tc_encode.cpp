/*
 * Compresses an image into S3TC blocks by fitting one line to the colours of each block and
 * snapping the texels to a palette along it. TexEncodeS3tcImage gathers the blocks row by row and
 * writes each one's alpha part, if the code has one, before its colour part. EncodeColorBlock runs
 * FitLine, PullInEnds and EndPointAt in that order, all on one FittedLine. Ties is a template
 * parameter throughout, so the scalar and SSE2 entry points share one body and differ only in ties
 * and rounding. Counts collect in the caller's CompressionStats.
 */
#include "opengl/texture/texel/s3tc_encode.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/numeric.h"
#include "opengl/state/compression_stats.h"
#include "opengl/texture/texel/analysis.h"

namespace zrv::gl {
namespace {

// Which way a value that lies exactly on a boundary goes.
enum class Ties { kScalar, kSse2 };

template <Ties kTies>
bool IsAbove(float value, float boundary) {
  return kTies == Ties::kSse2 ? value >= boundary : value > boundary;
}

template <typename T>
using PerTexel = std::array<T, kBlockTexels>;

// Colours are fitted as (red, green, the mean of green and blue), which weighs green more and blue less.
Vec3 ToFitSpace(const Rgba8& texel) {
  return {static_cast<float>(texel[kRed]), static_cast<float>(texel[kGreen]), (texel[kBlue] + texel[kGreen]) * 0.5f};
}

// Once FitLine returns, the centre is midway between the outermost texels, not their mean. So low
// is -high up to rounding and position 0 is the middle, which the later comparisons of
// std::abs(position) with a threshold rely on.
struct FittedLine {
  Vec3 centre{};
  Vec3 axis{};
  PerTexel<float> positions{};  // of the texels along the axis
  float low = 0.0f;
  float high = 0.0f;
  float offAxisError = 0.0f;

  Vec3 At(float position) const {
    return {centre[kX] + position * axis[kX], centre[kY] + position * axis[kY], centre[kZ] + position * axis[kZ]};
  }
};

Vec3 MeanOf(const PerTexel<Vec3>& points) {
  Vec3 sum{};
  for (const Vec3& point : points) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += point[i];
  }
  for (float& component : sum) component /= kBlockTexels;
  return sum;
}

// The mean deviations give the axis its slope, and the way they go together gives it its signs.
template <Ties kTies>
Vec3 EstimateAxis(const PerTexel<Vec3>& offsets) {
  Vec3 axis{};
  float yWithX = 0.0f;
  float zWithX = 0.0f;
  float yWithZ = 0.0f;
  // Summing the texels on one side is enough: offsets from a mean add up to zero, so the other
  // side would give the same sums with opposite signs.
  for (const Vec3& offset : offsets) {
    for (size_t i = 0; i < axis.size(); ++i) axis[i] += std::abs(offset[i]) / kBlockTexels;
    if (IsAbove<kTies>(offset[kX], 0.0f)) {
      yWithX += offset[kY];
      zWithX += offset[kZ];
    }
    if (IsAbove<kTies>(offset[kZ], 0.0f)) yWithZ += offset[kY];
  }
  // Green keeps a positive slope and the other two are turned against it. With half the texels at
  // (10, -10, 0) and half at (-10, 10, 0), yWithX is -80 and the axis becomes (-10, 10, 0). When
  // green decides nothing, zWithX relates the other two.
  if (yWithX < 0.0f) axis[kX] = -axis[kX];
  if (yWithZ < 0.0f || (yWithX == 0.0f && yWithZ == 0.0f && zWithX < 0.0f)) axis[kZ] = -axis[kZ];

  const float length = std::sqrt(Dot3(axis.data(), axis.data()));
  // A block of one colour has no deviations. Its axis stays zero, which puts every texel at
  // position 0.
  if (length > 0.0f) {
    // The two forms can differ in the last bit, enough to move a texel across a boundary, so they
    // are not interchangeable.
    for (float& component : axis) component = kTies == Ties::kSse2 ? component * (1.0f / length) : component / length;
  }
  return axis;
}

template <Ties kTies>
FittedLine FitLine(const BlockTexels& texels) {
  PerTexel<Vec3> offsets;
  std::ranges::transform(texels, offsets.begin(), ToFitSpace);
  FittedLine line{.centre = MeanOf(offsets)};
  for (Vec3& offset : offsets) std::ranges::transform(offset, line.centre, offset.begin(), std::minus());
  line.axis = EstimateAxis<kTies>(offsets);

  for (size_t k = 0; k < offsets.size(); ++k) {
    line.positions[k] = Dot3(offsets[k].data(), line.axis.data());
    for (size_t i = 0; i < line.axis.size(); ++i) {
      const float miss = offsets[k][i] - line.positions[k] * line.axis[i];
      line.offAxisError += miss * miss;
    }
  }

  // Positions from -10 to 30 have their middle at 10. The centre moves there and the range becomes
  // -20 to 20.
  const auto [lowest, highest] = std::ranges::minmax(line.positions);
  const float middle = (highest + lowest) / 2;
  line.centre = line.At(middle);
  for (float& position : line.positions) position -= middle;
  line.low = lowest - middle;
  line.high = highest - middle;
  return line;
}

// Where the inner colours lie and where they take over from the outer ones, in halves of the line.
struct Palette {
  float inner;
  float threshold;
};
// With the ends at -1 and 1, the inner colours lie at -1/3 and 1/3. The threshold is halfway
// between 1/3 and 1, so each texel goes to the nearer entry.
constexpr Palette kThirds{1.0f / 3, 2.0f / 3};
// A quarter of the half line either side of the middle is 3/8 and 5/8 of the whole, and 0.625 is
// halfway between 0.25 and 1.
constexpr Palette kEighths{0.25f, 0.625f};

// Sums the squared distances along the line from each texel to its palette entry. The distance off
// the line is left out, since moving the ends along it cannot change that.
template <Ties kTies>
float PaletteError(const PerTexel<float>& positions, float low, float high, const Palette& palette) {
  const float middle = (high + low) / 2;
  const float inner = (high - middle) * palette.inner;
  const float threshold = (high - middle) * palette.threshold;
  float error = 0.0f;
  for (const float position : positions) {
    // The scalar form looks at the sign bit alone, so -0.0 falls in the lower half, whereas the
    // comparison puts it in the upper half when the middle is 0.
    const bool upper = kTies == Ties::kSse2 ? position >= middle : !std::signbit(position);
    const float entry = std::abs(position) < threshold ? middle + (upper ? inner : -inner) : (upper ? high : low);
    error += (position - entry) * (position - entry);
  }
  return error;
}

// Shortens the line by 5% at a time, for example from a half length of 100 to 95 and then 90.25,
// as long as each step lowers the error by more than 5. The error cannot fall below 0, so the loop
// ends. The positions stay as they are, and texels left beyond an end snap to it.
template <Ties kTies>
void PullInEnds(FittedLine& line, const Palette& palette) {
  constexpr float kShrink = 0.95f;
  constexpr float kWorthwhileGain = 5.0f;
  float error = PaletteError<kTies>(line.positions, line.low, line.high, palette);
  for (;;) {
    const float shrunk = PaletteError<kTies>(line.positions, kShrink * line.low, kShrink * line.high, palette);
    if (shrunk >= error - kWorthwhileGain) return;
    error = shrunk;
    line.low *= kShrink;
    line.high *= kShrink;
  }
}

// Rounds so as to allow for the decoder's replication of the high bits.
uint32_t Quantize(float component, int bits) {
  const int dropped = 8 - bits;
  const int value = std::clamp(static_cast<int>(component), 0, UINT8_MAX);
  // The subtraction is what keeps the result in range: for 5 bits, 255 gives (255 + 4 - 7) >> 3 =
  // 31, but would give 32 without it. Likewise 247 gives 30, which decodes to exactly 247.
  return (value + (1 << (dropped - 1)) - (value >> bits)) >> dropped;
}

uint16_t EndPointAt(const FittedLine& line, float position) {
  const Vec3 point = line.At(position);
  // Blue is recovered from the fitted mean as 2 * mean - green. This can leave the range of a
  // byte, so it depends on the clamp in Quantize.
  return static_cast<uint16_t>(Quantize(point[kX], 5) << 11 | Quantize(point[kY], 6) << 5 |
                               Quantize(2 * point[kZ] - point[kY], 5));
}

// Whether all four runs of a block keep to one and the same direction.
bool RunsAreMonotone(const PerTexel<float>& positions, int stepInRun, int stepBetweenRuns) {
  // Equal neighbours set neither flag, so a flat run fits either direction.
  bool rises = false;
  bool falls = false;
  for (int run = 0; run < kBlockEdge; ++run) {
    for (int i = 1; i < kBlockEdge; ++i) {
      const int at = run * stepBetweenRuns + i * stepInRun;
      rises |= positions[at] > positions[at - stepInRun];
      falls |= positions[at] < positions[at - stepInRun];
    }
  }
  return !(rises && falls);
}

template <Ties kTies>
ColorBlock EncodeColorBlock(CompressionStats& stats, const BlockTexels& texels, const Palette& palette) {
  constexpr float kOffAxisLimit = kBlockTexels * UINT8_MAX;
  FittedLine line = FitLine<kTies>(texels);
  stats.offAxisBlocks += IsAbove<kTies>(line.offAxisError, kOffAxisLimit);
  PullInEnds<kTies>(line, palette);

  const uint16_t lowColor = EndPointAt(line, line.low);
  const uint16_t highColor = EndPointAt(line, line.high);
  // The order selects the palette when a DXT1 block is decoded: four colours if the first end
  // point is larger, otherwise three with code 3 set apart.
  ColorBlock block{std::max(lowColor, highColor), std::min(lowColor, highColor)};
  if (lowColor != highColor) {
    ++stats.distinctBlocks;
    stats.gradientBlocks +=
        RunsAreMonotone(line.positions, 1, kBlockEdge) && RunsAreMonotone(line.positions, kBlockEdge, 1);
  } else if (kTies == Ties::kSse2) {
    return block;
  } else {
    // Both ends rounded to one colour, so the codes of the inner colours must not appear. At
    // line.low no texel counts as inner, which leaves codes 0 and 1, and these decode alike.
    line.positions.fill(line.low);
  }

  const float threshold = line.high * palette.threshold;
  const float middle = (line.high + line.low) / 2;
  for (size_t k = 0; k < line.positions.size(); ++k) {
    const uint32_t isInner = std::abs(line.positions[k]) < threshold;
    // Codes 0 and 1 are the end points and 2 and 3 the inner colours beside them. If highColor is
    // the larger, an outer texel of the upper half gets 0 and an inner one of the lower half gets
    // 3.
    const uint32_t nearColor1 = (line.positions[k] >= middle) != (highColor > lowColor);
    block.indices |= (2 * isInner + nearColor1) << 2 * k;
  }
  return block;
}

uint64_t EncodeExplicitAlpha(const BlockTexels& texels) {
  uint64_t block = 0;
  for (size_t k = 0; k < texels.size(); ++k) {
    // The low bits are cut off, not rounded: 200 becomes 12 in four bits.
    block |= uint64_t{texels[k][kAlpha]} >> (8 - kExplicitAlphaBits) << kExplicitAlphaBits * k;
  }
  return block;
}

uint64_t EncodeInterpolatedAlpha(const BlockTexels& texels) {
  PerTexel<uint8_t> alphas;
  std::ranges::transform(texels, alphas.begin(), [](const Rgba8& texel) { return texel[kAlpha]; });
  const auto [least, most] = std::ranges::minmax(alphas);
  // Storing the smaller alpha first selects the palette of six values plus exact 0 and 255. It is
  // used when just one of these extremes occurs: 0 to 200 takes it, while 0 to 255 has both as end
  // points already and keeps eight values.
  const bool sixValues = (least == 0) != (most == UINT8_MAX);
  const uint32_t alpha0 = sixValues ? least : most;
  const uint32_t alpha1 = sixValues ? most : least;

  std::array<int, 1 << kAlphaCodeBits> palette;
  for (uint32_t code = 0; code < palette.size(); ++code) palette[code] = TexInterpolatedAlpha(alpha0, alpha1, code);

  uint64_t block = alpha0 | alpha1 << 8;
  for (size_t k = 0; k < alphas.size(); ++k) {
    // The first of equally near entries wins, so a block with one alpha throughout gets code 0
    // everywhere.
    const auto nearest = std::ranges::min_element(palette, {}, [&](int entry) { return std::abs(entry - alphas[k]); });
    block |= static_cast<uint64_t>(nearest - palette.begin()) << (kFirstAlphaCodeBit + kAlphaCodeBits * k);
  }
  return block;
}

// A block that hangs over the edge repeats the last column and row.
BlockTexels GatherBlock(const ByteImage& source, int x, int y) {
  BlockTexels texels;
  for (int k = 0; k < kBlockTexels; ++k) {
    texels[k] =
        source.At(std::min(x + k % kBlockEdge, source.width - 1), std::min(y + k / kBlockEdge, source.height - 1));
  }
  return texels;
}

}  // namespace

ColorBlock TexEncodeColorBlock(CompressionStats& stats, const BlockTexels& texels, bool eighthsPalette) {
  return EncodeColorBlock<Ties::kScalar>(stats, texels, eighthsPalette ? kEighths : kThirds);
}

ColorBlock TexEncodeColorBlockSse2(CompressionStats& stats, const BlockTexels& texels, bool eighthsPalette) {
  return EncodeColorBlock<Ties::kSse2>(stats, texels, eighthsPalette ? kEighths : kThirds);
}

bool TexEncodeS3tcImage(CompressionStats& stats, const ByteImage& source, TexelFormatCode code,
                        const EncodeOptions& options, std::byte* destination) {
  stats = {};
  if (options.analyse) {
    TexCountSmoothBlocks(stats, source);
    // No block has been counted yet, so this judges smoothness alone.
    if (options.compressionLevel > 0 && !TexAcceptCompression(stats, options.compressionLevel)) return false;
  }

  const auto encodeColors = options.useSse2 ? TexEncodeColorBlockSse2 : TexEncodeColorBlock;
  // Partial blocks count as whole ones, so a 5 by 3 image produces two blocks and destination
  // needs room for both.
  for (int y = 0; y < source.height; y += kBlockEdge) {
    for (int x = 0; x < source.width; x += kBlockEdge) {
      const BlockTexels texels = GatherBlock(source, x, y);
      if (code != TEXEL_DXT1) {
        StoreUnaligned(destination, code == TEXEL_DXT3 ? EncodeExplicitAlpha(texels) : EncodeInterpolatedAlpha(texels));
        destination += kAlphaBlockBytes;
      }
      StoreUnaligned(destination, encodeColors(stats, texels, options.eighthsPalette));
      destination += kColorBlockBytes;
    }
  }
  return true;
}

}  // namespace zrv::gl
