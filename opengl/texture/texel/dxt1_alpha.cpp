// The encoder for DXT1 with transparent texels, which gathers a block's colours into clusters.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <span>

#include "common/numeric.h"
#include "opengl/texture/texel/s3tc_encode.h"

namespace zrv::gl {
namespace {

using Rgb = std::array<int, 3>;
using Distances = std::array<std::array<int, kBlockTexels>, kBlockTexels>;
using Labels = std::array<int, kBlockTexels>;  // the first texel of each texel's cluster

constexpr int kLeastOpaqueAlpha = 127;
constexpr int kThresholdStep = 4;
// A 5-bit field moves in steps of 8 and a 6-bit one in steps of 4.
constexpr Rgb kQuantum{8, 4, 8};  // of a 5:6:5 colour

bool IsTransparent(const Rgba8& texel) { return texel[kAlpha] < kLeastOpaqueAlpha; }

// Alpha takes no part. Clustering weighs the channels alike, while the choice of an index counts
// green four times.
template <typename First>
int SquaredDistance(const First& first, const Rgba8& second, int greenWeight) {
  const auto square = [&](Channel channel) {
    return (first[channel] - second[channel]) * (first[channel] - second[channel]);
  };
  return square(kRed) + greenWeight * square(kGreen) + square(kBlue);
}

// Answers the number of clusters.
int MergeCloserThan(int threshold, const Distances& distances, Labels& labels) {
  std::iota(labels.begin(), labels.end(), 0);
  int count = kBlockTexels;
  for (int i = 0; i < kBlockTexels; ++i) {
    // A texel that has joined an earlier one gathers no others, so members are close to their root
    // but not always to each other.
    if (labels[i] != i) continue;
    for (int j = i + 1; j < kBlockTexels; ++j) {
      if (distances[i][j] >= threshold) continue;
      const bool alone = labels[j] == j;
      count -= alone;
      // A texel within reach of two roots goes to the nearer, and the count falls only when it
      // first stops being alone.
      if (alone || distances[i][j] < distances[labels[j]][j]) labels[j] = i;
    }
  }
  return count;
}

// The thresholds in between would admit no further pair, and so give the same clusters.
int NextThreshold(int threshold, const Distances& distances) {
  // Called only while several clusters remain, so some pair is at or above the threshold; with
  // none, nearest + 1 would overflow. A nearest distance of 12 gives a threshold of 16.
  int nearest = INT_MAX;
  for (int i = 0; i < kBlockTexels; ++i) {
    for (int j = i + 1; j < kBlockTexels; ++j) {
      if (distances[i][j] >= threshold) nearest = std::min(nearest, distances[i][j]);
    }
  }
  return AlignUp(nearest + 1, kThresholdStep);
}

// Raises the threshold until few enough clusters remain. Each round admits at least one more pair,
// and with all pairs admitted a single cluster is left, so the loop ends.
Labels Cluster(const BlockTexels& texels, int mostClusters) {
  Distances distances{};
  for (int i = 0; i < kBlockTexels; ++i) {
    for (int j = i + 1; j < kBlockTexels; ++j) distances[i][j] = SquaredDistance(texels[i], texels[j], 1);
  }
  Labels labels;
  int threshold = kThresholdStep;
  while (MergeCloserThan(threshold, distances, labels) > mostClusters) threshold = NextThreshold(threshold, distances);
  return labels;
}

Rgb MeanOfCluster(const BlockTexels& texels, const Labels& labels, int root) {
  Rgb sum{};
  for (int k = 0; k < kBlockTexels; ++k) {
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += labels[k] == root ? texels[k][i] : 0;
  }
  // The root carries its own label, so the divisor is at least 1.
  for (int& component : sum) component /= static_cast<int>(std::ranges::count(labels, root));
  return sum;
}

std::pair<Rgb, Rgb> FarthestClusters(const BlockTexels& texels, const Labels& labels) {
  std::array<Rgb, 4> means;
  size_t count = 0;
  for (int root = 0; root < kBlockTexels; ++root) {
    if (labels[root] == root) means[count++] = MeanOfCluster(texels, labels, root);
  }

  // A single cluster has no pair, and its mean then serves as both end points.
  std::pair farthest{means[0], means[0]};
  int greatest = -1;
  for (size_t i = 0; i < count; ++i) {
    for (size_t j = i + 1; j < count; ++j) {
      int distance = 0;
      for (size_t c = 0; c < kQuantum.size(); ++c) distance += std::abs(means[i][c] - means[j][c]);
      if (distance <= greatest) continue;
      greatest = distance;
      farthest = {means[i], means[j]};
    }
  }
  return farthest;
}

// Components that differed are kept apart, where there is room above them.
void CutTo565(Rgb& first, Rgb& second) {
  for (size_t i = 0; i < kQuantum.size(); ++i) {
    const bool differed = first[i] != second[i];
    // The larger has to be picked before the cut makes the two equal. Reds of 100 and 103 both cut
    // to 96, and the second becomes 104; 250 and 255 both stay at 248, since 256 would not fit.
    int& larger = first[i] > second[i] ? first[i] : second[i];
    first[i] = AlignDown(first[i], kQuantum[i]);
    second[i] = AlignDown(second[i], kQuantum[i]);
    if (differed && first[i] == second[i] && larger + kQuantum[i] <= UINT8_MAX) larger += kQuantum[i];
  }
}

// The fields do not overlap only because the cut has cleared the low bits of each component.
uint16_t WordOf(const Rgb& cut) { return static_cast<uint16_t>(cut[kRed] << 8 | cut[kGreen] << 3 | cut[kBlue] >> 3); }

ColorBlock EncodeBlock(const BlockTexels& texels) {
  const bool transparent = std::ranges::any_of(texels, IsTransparent);
  const int colorCount = transparent ? 3 : 4;
  auto [first, second] = FarthestClusters(texels, Cluster(texels, colorCount));
  CutTo565(first, second);
  // The order of the end points tells the decoder which kind of block it is.
  if ((WordOf(first) > WordOf(second)) == transparent) std::swap(first, second);

  // The entries stand in the order of the decoder's indices. With transparent texels, index 3 is
  // no colour, and the search below leaves that entry out.
  std::array<Rgb, 4> palette{first, second};
  for (size_t i = 0; i < first.size(); ++i) {
    palette[2][i] = transparent ? (first[i] + second[i]) / 2 : (2 * first[i] + second[i]) / 3;
    palette[3][i] = (first[i] + 2 * second[i]) / 3;
  }

  constexpr int kGreenWeight = 4;
  const auto colors = std::span(palette).first(colorCount);
  ColorBlock block{WordOf(first), WordOf(second)};
  for (size_t k = 0; k < texels.size(); ++k) {
    // The first of equal entries wins, so an opaque block of one colour gets index 0. Index 3
    // would decode as transparent there, because its end points are equal.
    const auto nearest = std::ranges::min_element(
        colors, {}, [&](const Rgb& color) { return SquaredDistance(color, texels[k], kGreenWeight); });
    block.indices |= (IsTransparent(texels[k]) ? kTransparentIndex : uint32_t(nearest - colors.begin())) << 2 * k;
  }
  return block;
}

}  // namespace

void TexEncodeDxt1AlphaImage(const ByteImage& source, std::byte* destination) {
  for (int y = 0; y < source.height; y += kBlockEdge) {
    for (int x = 0; x < source.width; x += kBlockEdge, destination += kColorBlockBytes) {
      // An image that does not fill the block is tiled into it.
      BlockTexels texels;
      for (int k = 0; k < kBlockTexels; ++k) {
        // With a width of 2, the columns of a block are 0, 1, 0, 1.
        texels[k] = source.At((x + k % kBlockEdge) % source.width, (y + k / kBlockEdge) % source.height);
      }
      StoreUnaligned(destination, EncodeBlock(texels));
    }
  }
}

}  // namespace zrv::gl
