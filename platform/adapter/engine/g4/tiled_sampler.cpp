/*
 * Filters a sample point into a colour by reading tiled memory directly. Sample works out a level
 * of detail, then either magnifies the base level or hands over to Minified, which picks one level
 * or mixes two. Both paths end in SampleLevel, which scales the coordinates to the level it is
 * given and reads one texel or four. Takes has to accept the filtering and format before a sampler
 * is built, since the constructor does not check them and the wrapping and addressing rely on its
 * answer.
 */
#include "platform/adapter/engine/g4/tiled_sampler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim::g4 {
namespace {

using texture::Minify;
using texture::Rgba;
using texture::Wrap;

// RowPart and ColumnPart have the same four bytes built into their shifts, so this cannot change
// without them.
constexpr uint32_t kTexelBytes = 4;
constexpr float kFarthest = 1 << 24;  // Beyond it a coordinate wraps or clamps to the same texels.

// The floor of a coordinate that is a number, from its whole part toward 0: exact, as every float within the bounds
// that is not whole lies strictly between two whole ones that a float holds.
[[gnu::always_inline]] inline int32_t FloorOf(float value) {
  // Holding the value first lets an infinite or huge one fit the integer. One that is not a number
  // passes through the clamp, so SampleLevel replaces it beforehand.
  const float held = std::clamp(value, -kFarthest, kFarthest);
  const auto whole = static_cast<int32_t>(held);
  // The conversion drops the fraction toward 0, which is one too high below 0: -2.5 becomes -2 and
  // is taken down to -3, while -2 stays.
  return held < static_cast<float>(whole) ? whole - 1 : whole;
}

// A texel index repeated across the level or held at its edge.
[[gnu::always_inline]] inline int32_t Wrapped(bool repeats, int32_t index, int32_t size) {
  if (!repeats) return std::clamp(index, 0, size - 1);
  // For a power of two the mask also wraps indices below 0: with a size of 8, -1 & 7 is 7.
  if ((size & (size - 1)) == 0) return index & (size - 1);
  // A remainder keeps the sign of the index, so the size is added and the remainder taken again:
  // with a size of 6, -1 stays -1, then becomes 5.
  return ((index % size) + size) % size;
}

bool IsMipmapped(Minify minify) { return minify != Minify::kNearest && minify != Minify::kLinear; }
bool FiltersWithinLevel(Minify minify) {
  return minify == Minify::kLinear || minify == Minify::kLinearMipmapNearest || minify == Minify::kLinearMipmapLinear;
}
bool BlendsLevels(Minify minify) {
  return minify == Minify::kNearestMipmapLinear || minify == Minify::kLinearMipmapLinear;
}

float SquaredLength(const std::array<float, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// A texel's place, as TiledPlaceOf finds it for four bytes a texel, taken apart into what its row gives and what its
// column gives: the whole runs of tiles they count add up, and the place within the run mixes bits of each.
struct PlacePart {
  uint32_t runs;
  // Below 4096, so that it never reaches into the bits that the runs count.
  uint32_t within;
};
[[gnu::always_inline]] inline PlacePart RowPart(uint32_t y, uint32_t pitch) {
  // A run is 32 x 32 texels, 4096 bytes. With a pitch of 64 texels, row 32 lies two runs on, at
  // 8192.
  return {(pitch >> 5) * (y >> 5) << 12,
          (y >> 4 & 1) << 11 | (y >> 3 & 1) << 10 | (y >> 1 & 3) << 8 | (y >> 3 & 1) << 7 | (y & 1) << 4};
}
[[gnu::always_inline]] inline PlacePart ColumnPart(uint32_t x) {
  return {(x >> 5) << 12, (x >> 3 & 3) << 6 | (x >> 2 & 1) << 5 | (x & 3) << 2};
}
[[gnu::always_inline]] inline uint32_t PlaceOf(const PlacePart& row, const PlacePart& column) {
  // Bit 7 can come from both parts and has to cancel then, so they are not added: texel (16, 8)
  // has 1152 from its row and 128 from its column, which give 1024.
  return row.runs + column.runs + (row.within ^ column.within);
}

}  // namespace

// Each condition matches something the code takes for granted: four-byte texels in the addressing,
// coordinates that SampleLevel scales by the level's size, and the two wraps that Wrapped can tell
// apart.
bool TiledSampler::Takes(const texture::Filtering& filtering, texture::TexelCode code) {
  const auto edgeOrRepeat = [](Wrap wrap) { return wrap == Wrap::kRepeat || wrap == Wrap::kClampToEdge; };
  return code == texture::TexelCode::kAbgr8888 && static_cast<uint32_t>(filtering.minify) < 8 &&
         !filtering.unnormalised && edgeOrRepeat(filtering.wrap[0]) && edgeOrRepeat(filtering.wrap[1]);
}

// The levels run from the finest to the coarsest, as Minified uses the level of detail as their
// index.
TiledSampler::TiledSampler(const texture::Filtering& filtering, std::vector<Level> levels, texture::TexelCode code)
    : filtering_(filtering),
      levels_(std::move(levels)),
      repeats_{filtering.wrap[0] == Wrap::kRepeat, filtering.wrap[1] == Wrap::kRepeat},
      reader_(texture::ReaderOf(code)),
      blender_(texture::BlenderOf(code)) {}

uint32_t TiledSampler::PlaceOfTexel(const Level& level, uint32_t x, uint32_t y) {
  // The origin is added to the texel's coordinates before they are split, because tiling scatters
  // their bits and a fixed byte offset could not stand in for it.
  return PlaceOf(RowPart(y + level.originY, level.pitch / kTexelBytes), ColumnPart(x + level.originX));
}

Rgba TiledSampler::Texel(const Level& level, uint32_t x, uint32_t y) const {
  const uint32_t at = PlaceOfTexel(level, x, y);
  // Widened before the sum, so that a place near the top of 32 bits cannot wrap round and pass the
  // test.
  if (size_t{at} + kTexelBytes > level.size) return {};
  return reader_(level.bytes + at);
}

Rgba TiledSampler::Nearest(const Level& level, const std::array<float, 3>& texels) const {
  const auto width = static_cast<int32_t>(level.width), height = static_cast<int32_t>(level.height);
  const int32_t x = Wrapped(repeats_[0], FloorOf(texels[0]), width);
  const int32_t y = Wrapped(repeats_[1], FloorOf(texels[1]), height);
  return Texel(level, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

// The four texels around the place, row by row, each weighed by its share; the places of both rows and both columns
// found once.
Rgba TiledSampler::Linear(const Level& level, const std::array<float, 3>& texels) const {
  const std::array<int32_t, 2> size = {static_cast<int32_t>(level.width), static_cast<int32_t>(level.height)};
  std::array<std::array<uint32_t, 2>, 2> taps;
  std::array<float, 2> weights;
  for (uint32_t axis = 0; axis < 2; ++axis) {
    // Texel centres lie at halves: 3.25 becomes 2.75, so texel 2 weighs 0.25 and texel 3 weighs
    // 0.75. Without the clamp here, a far coordinate less its held floor would give a huge weight.
    const float fromCentre = std::clamp(texels[axis], -kFarthest, kFarthest) - 0.5f;
    const int32_t first = FloorOf(fromCentre);
    weights[axis] = fromCentre - static_cast<float>(first);
    // Each tap wraps by itself. Across 8 texels, taps -1 and 0 become 7 and 0 where the axis
    // repeats, and 0 twice where it clamps.
    taps[axis] = {static_cast<uint32_t>(Wrapped(repeats_[axis], first, size[axis])),
                  static_cast<uint32_t>(Wrapped(repeats_[axis], first + 1, size[axis]))};
  }
  const float across[2] = {1.0f - weights[0], weights[0]};
  const float down[2] = {1.0f - weights[1], weights[1]};
  const uint32_t pitch = level.pitch / kTexelBytes;
  const std::array<PlacePart, 2> rows = {RowPart(taps[1][0] + level.originY, pitch),
                                         RowPart(taps[1][1] + level.originY, pitch)};
  const std::array<PlacePart, 2> columns = {ColumnPart(taps[0][0] + level.originX),
                                            ColumnPart(taps[0][1] + level.originX)};
  std::array<const uint8_t*, 4> elements;
  bool inside = true;
  for (uint32_t n = 0; n < 4; ++n) {
    // The order is first row then second, left then right within each, and the weights given to
    // the blender follow it.
    const uint32_t at = PlaceOf(rows[n / 2], columns[n % 2]);
    inside &= size_t{at} + kTexelBytes <= level.size;
    elements[n] = level.bytes + at;
  }
  // The blender is given all four places at once, so a single one beyond the level's memory sends
  // the whole sample to the loop below, where Texel gives 0 for it.
  if (inside) {
    return blender_(elements, {across[0] * down[0], across[1] * down[0], across[0] * down[1], across[1] * down[1]});
  }
  Rgba sum{};
  for (uint32_t row = 0; row < 2; ++row) {
    for (uint32_t column = 0; column < 2; ++column) {
      const float weight = across[column] * down[row];
      if (weight == 0.0f) continue;
      const Rgba texel = Texel(level, taps[0][column], taps[1][row]);
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += weight * texel[i];
    }
  }
  return sum;
}

Rgba TiledSampler::SampleLevel(const Level& level, const std::array<float, 3>& at, bool linear) const {
  std::array<float, 3> texels = {at[0] * static_cast<float>(level.width), at[1] * static_cast<float>(level.height),
                                 at[2]};
  // A coordinate that is not a number, as a q of 0 over 0 gives, reads as 0.
  for (float& texel : texels) texel = std::isnan(texel) ? 0.0f : texel;
  return linear ? Linear(level, texels) : Nearest(level, texels);
}

Rgba TiledSampler::Minified(const std::array<float, 3>& at, float lod) const {
  const Minify minify = filtering_.minify;
  const bool linear = FiltersWithinLevel(minify);
  const auto top = static_cast<float>(levels_.size() - 1);
  if (!IsMipmapped(minify)) return SampleLevel(levels_.front(), at, linear);
  if (!BlendsLevels(minify)) {
    // Rounds to the nearest level with halves going to the finer one: 1.5 gives 1, and 1.6 gives
    // 2.
    const float wanted = lod <= 0.5f ? 0.0f : std::ceil(lod + 0.5f) - 1.0f;
    return SampleLevel(levels_[static_cast<size_t>(std::clamp(wanted, 0.0f, top))], at, linear);
  }
  // Has to come before the blend, which reads the level at index + 1 and would run past the last
  // one.
  if (lod >= top) return SampleLevel(levels_.back(), at, linear);
  const float finer = std::floor(std::max(lod, 0.0f));
  const auto index = static_cast<size_t>(finer);
  const Rgba a = SampleLevel(levels_[index], at, linear), b = SampleLevel(levels_[index + 1], at, linear);
  // A level of detail of 1.25 mixes levels 1 and 2, with a quarter of the weight on level 2.
  const float weightOfB = std::max(lod, 0.0f) - finer;
  Rgba mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = a[i] + (b[i] - a[i]) * weightOfB;
  return mixed;
}

Rgba TiledSampler::Sample(const texture::SamplePoint& point) const {
  if (levels_.empty()) return {};
  const Level& base = levels_.front();
  const auto inTexels = [&](const std::array<float, 3>& v) {
    return std::array<float, 3>{v[0] * static_cast<float>(base.width), v[1] * static_cast<float>(base.height), v[2]};
  };
  // Both lengths stay squared, which does not change which is the longer, and the longer one is
  // passed on in that form.
  const float alongX = SquaredLength(inTexels(point.perX));
  const float alongY = SquaredLength(inTexels(point.perY));
  const float major = std::max(alongX, alongY);
  // A level given with the point replaces the derived one, but both biases are still added to it.
  const float lod = point.lod.value_or(texture::LevelOfDetail(major)) + filtering_.lodBias + point.bias;
  const Minify minify = filtering_.minify;
  const bool sharp = minify == Minify::kNearestMipmapNearest || minify == Minify::kNearestMipmapLinear;
  // With linear magnification and nearest minification within mipmaps, the base level is kept up
  // to 0.5, so 0.4 is still magnified there; otherwise the change comes at 0.
  const float changeOver = filtering_.magnifyLinear && sharp ? 0.5f : 0.0f;
  if (lod <= changeOver) return SampleLevel(base, point.at, filtering_.magnifyLinear);
  return Minified(point.at, lod);
}

}  // namespace sim::g4
