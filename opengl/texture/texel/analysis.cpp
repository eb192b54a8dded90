/*
 * Measures how much of an image consists of gentle slopes and decides from block statistics
 * whether compression is acceptable. TexCountSmoothBlocks runs each whole 8 by 8 block through the
 * integer transform, classifies it by its coefficients and stores a percentage.
 * TexAcceptCompression compares that figure and two shares of the distinct blocks with the limits
 * of a level, so the statistics have to be filled in first.
 */
#include "opengl/texture/texel/analysis.h"

#include <algorithm>
#include <cstdlib>
#include "opengl/state/compression_stats.h"

namespace zrv::gl {
namespace {

constexpr int kFractionBits = 13;
constexpr int kExtraPrecisionBits = 1;  // carried from the rows to the columns

// Adding a half rounds correctly only for values that are not negative, so the formulas below
// subtract instead of using negative constants.
consteval int32_t Fixed(double value) { return static_cast<int32_t>(value * (1 << kFractionBits) + 0.5); }

// The transform of Loeffler, Ligtenberg and Moschytz on eight values that lie `stride` apart.
void TransformLine(int32_t* line, int stride, int shift) {
  // All eight values are read into sums and differences before anything is written, which is what
  // allows the line to be overwritten in place.
  std::array<int32_t, 4> sums;
  std::array<int32_t, 4> differences;
  for (int i = 0; i < 4; ++i) {
    sums[i] = line[i * stride] + line[(kDctEdge - 1 - i) * stride];
    differences[i] = line[i * stride] - line[(kDctEdge - 1 - i) * stride];
  }
  const auto put = [&](int frequency, int32_t value) {
    // Half of the divisor is added so that the shift rounds to nearest instead of down.
    line[frequency * stride] = (value + (1 << (shift - 1))) >> shift;
  };

  const int32_t outer = sums[0] - sums[3];
  const int32_t inner = sums[1] - sums[2];
  // This product is shared by frequencies 2 and 6, which saves a multiplication.
  const int32_t rotation = (outer + inner) * Fixed(0.541196100);
  put(0, (sums[0] + sums[3] + sums[1] + sums[2]) * Fixed(1));
  put(4, (sums[0] + sums[3] - sums[1] - sums[2]) * Fixed(1));
  put(2, rotation + outer * Fixed(0.765366865));
  put(6, rotation - inner * Fixed(1.847759065));

  const auto [a, b, c, d] = differences;
  const int32_t all = (a + b + c + d) * Fixed(1.175875602);
  const int32_t ad = (a + d) * Fixed(0.899976223);
  const int32_t bc = (b + c) * Fixed(2.562915447);
  const int32_t bd = all - (b + d) * Fixed(1.961570560);
  const int32_t ac = all - (a + c) * Fixed(0.390180644);
  put(1, a * Fixed(1.501321110) - ad + ac);
  put(3, b * Fixed(3.072711026) - bc + bd);
  put(5, c * Fixed(2.053119869) - bc + ac);
  put(7, d * Fixed(0.298631336) - ad + bd);
}

bool IsGentleSlope(const ByteImage& image, int x, int y) {
  constexpr int32_t kMostActivity = 512;
  constexpr int32_t kBlack = 31;
  constexpr int32_t kFlat = 16;

  int32_t brightness = 0;
  int32_t slope = 0;
  int32_t total = 0;
  for (const Channel channel : {kRed, kGreen, kBlue}) {
    DctBlock block;
    for (int k = 0; k < std::ssize(block); ++k) block[k] = image.At(x + k % kDctEdge, y + k / kDctEdge)[channel];
    TexForwardDct8x8(block);
    // The first coefficient equals the sum of the 64 samples: a flat channel of value 10 gives
    // 640.
    brightness += std::abs(block[0]);
    // Entries 1 and 8 are the lowest horizontal and vertical frequencies, which dominate in an
    // even gradient.
    slope += std::abs(block[1]) + std::abs(block[kDctEdge]);
    for (const int32_t coefficient : block) total += std::abs(coefficient);
  }
  // What remains after brightness and slope is detail, and too much of it disqualifies the block.
  // A flat block has no slope and does not count either.
  return total - brightness - slope <= kMostActivity && brightness > kBlack && slope > kFlat;
}

// In percent.
struct Limits {
  int32_t smooth;
  int32_t offAxis;
  int32_t gradient;
};
constexpr std::array<Limits, 3> kLimits{{{2, 5, 2}, {2, 10, 5}, {5, 12, 13}}};

// The quotient is truncated, so 29 of 1000 gives 2 and meets a limit of 2. Without any blocks the
// result is 0 of 1, not a division by zero.
int32_t Percent(int32_t part, int32_t whole) { return part * 100 / std::max(whole, 1); }

}  // namespace

void TexForwardDct8x8(DctBlock& block) {
  for (int row = 0; row < kDctEdge; ++row)
    TransformLine(&block[row * kDctEdge], 1, kFractionBits - kExtraPrecisionBits);
  for (int column = 0; column < kDctEdge; ++column) {
    TransformLine(&block[column], kDctEdge, kFractionBits + kExtraPrecisionBits);
  }
}

void TexCountSmoothBlocks(CompressionStats& stats, const ByteImage& image) {
  // Partial blocks at the right and bottom edges are ignored: a 20 by 20 image is judged by four
  // blocks.
  const int columns = image.width / kDctEdge;
  const int rows = image.height / kDctEdge;
  if (columns == 0 || rows == 0) return;
  int32_t smooth = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) smooth += IsGentleSlope(image, column * kDctEdge, row * kDctEdge);
  }
  stats.smoothPercent = Percent(smooth, columns * rows);
}

bool TexAcceptCompression(const CompressionStats& stats, int32_t level) {
  if (level < 1 || level > std::ssize(kLimits)) return false;
  const Limits& limits = kLimits[level - 1];
  return stats.smoothPercent <= limits.smooth && Percent(stats.offAxisBlocks, stats.distinctBlocks) <= limits.offAxis &&
         Percent(stats.gradientBlocks, stats.distinctBlocks) <= limits.gradient;
}

}  // namespace zrv::gl
