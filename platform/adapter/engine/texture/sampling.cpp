/*
 * Turns a point or direction in a texture, with its change from pixel to pixel, into one filtered
 * colour. Sample is the way in: a cube map's direction goes through SampleCube, which narrows the
 * levels to one face's chain, and both routes meet in SampleChain. There the change per pixel
 * becomes a level of detail, which decides between magnifying, one minified sample and several
 * along the longer axis. Below that, SampleLevel puts the coordinate in a level's own texels, and
 * Nearest or Linear wraps each axis separately. The wrap helpers may return indices outside the
 * level, so their results must pass the border tests in TexelOrBorder or Bilinear before a texel
 * is read.
 */
#include "platform/adapter/engine/texture/sampling.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace sim::texture {
namespace {

constexpr float kFarthest = 1 << 24;  // Beyond it a coordinate wraps or clamps to the same texels.

// The steps from a coordinate to a texel's index are inlined where they are taken: each sample takes them for every
// axis and tap.

[[gnu::always_inline]] inline int32_t FloorOf(float value) {
  // The clamp comes before the cast because a float outside the range of int32_t has no defined
  // conversion. It also leaves room for the + 1 of a linear sample's second tap. It lets a NaN
  // through, which SampleLevel has replaced by then.
  return static_cast<int32_t>(std::floor(std::clamp(value, -kFarthest, kFarthest)));
}

[[gnu::always_inline]] inline int32_t Modulo(int32_t value, int32_t size) {
  // A power of two, as most textures are, is the low bits alone.
  if (size > 0 && (size & (size - 1)) == 0) return value & (size - 1);
  // The remainder takes the sign of `value`, so one more size is added before the second
  // remainder. With a size of 6, -1 gives 5 and 7 gives 1.
  return ((value % size) + size) % size;
}

bool IsMirrored(Wrap wrap) {
  return wrap == Wrap::kMirroredRepeat || wrap == Wrap::kMirrorClampToEdge || wrap == Wrap::kMirrorClamp ||
         wrap == Wrap::kMirrorClampToBorder;
}
bool StopsAtEdge(Wrap wrap) { return wrap == Wrap::kClamp || wrap == Wrap::kMirrorClamp; }
bool HasBorder(Wrap wrap) { return wrap == Wrap::kClampToBorder || wrap == Wrap::kMirrorClampToBorder; }

// The coordinate after any mirroring, in texels.
[[gnu::always_inline]] inline float Mirrored(Wrap wrap, float u, int32_t size) {
  u = std::clamp(u, -kFarthest, kFarthest);
  // The pattern repeats every two sizes, its second half running backwards. With a size of 4, a
  // coordinate of -1 lies 7 into the period of 8 and comes back as 1. A coordinate of exactly 4
  // stays 4, one past the last texel, and Wrapped then clamps its index to 3.
  if (wrap == Wrap::kMirroredRepeat) {
    const float period = 2.0f * size;
    const float within = u - period * std::floor(u / period);
    return within < size ? within : period - within;
  }
  return IsMirrored(wrap) ? std::abs(u) : u;
}

// A texel index as the wrap mode leaves it: -1 and `size` stand for the border.
[[gnu::always_inline]] inline int32_t Wrapped(Wrap wrap, int32_t index, int32_t size) {
  // Mirrored repeat needs no modulo here, as Mirrored has already folded the coordinate. A linear
  // tap that falls just outside is clamped to the edge texel, which is also its mirror image.
  if (wrap == Wrap::kRepeat) return Modulo(index, size);
  return HasBorder(wrap) ? std::clamp(index, -1, size) : std::clamp(index, 0, size - 1);
}

// A linear tap's index: a clamp that stops at the edge reaches the border beside it, and a mirrored one only the far
// border, as its coordinate is never below 0.
[[gnu::always_inline]] inline int32_t LinearTap(Wrap wrap, int32_t index, int32_t size) {
  if (wrap == Wrap::kClamp) return std::clamp(index, -1, size);
  if (wrap == Wrap::kMirrorClamp) return std::clamp(index, 0, size);
  return Wrapped(wrap, index, size);
}

// One axis of a linear sample: the taps on either side of the coordinate, and the weight of the second.
struct LinearAxis {
  std::array<int32_t, 2> taps;
  float weight;
};

// Texel centres lie at halves, so the taps are found from the coordinate less 0.5. A coordinate of
// 2.25 becomes 1.75: taps 1 and 2, with a weight of 0.75 for the second.
[[gnu::always_inline]] inline LinearAxis AxisOf(Wrap wrap, float texel, int32_t size) {
  float u = Mirrored(wrap, texel, size);
  // Stopping at the edge itself, not at the last centre, is what lets the border in. With a size
  // of 4, a coordinate of 9 stops at 4, and 3.5 from the centres gives taps 3 and 4, half each.
  if (StopsAtEdge(wrap)) u = std::clamp(u, 0.0f, static_cast<float>(size));
  const float fromCentre = u - 0.5f;
  const int32_t first = FloorOf(fromCentre);
  return {{LinearTap(wrap, first, size), LinearTap(wrap, first + 1, size)}, fromCentre - static_cast<float>(first)};
}

float SquaredLength(const std::array<float, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

// The direction's face and its place on the face, each in [0, 1].
std::pair<uint32_t, std::array<float, 3>> OntoCube(const std::array<float, 3>& d) {
  const float x = std::abs(d[0]), y = std::abs(d[1]), z = std::abs(d[2]);
  uint32_t face;
  float across, down, major;
  if (x >= y && x >= z) {
    face = d[0] >= 0 ? 0 : 1;
    across = d[0] >= 0 ? -d[2] : d[2];
    down = -d[1];
    major = x;
  } else if (y >= z) {
    face = d[1] >= 0 ? 2 : 3;
    across = d[0];
    down = d[1] >= 0 ? d[2] : -d[2];
    major = y;
  } else {
    face = d[2] >= 0 ? 4 : 5;
    across = d[2] >= 0 ? d[0] : -d[0];
    down = -d[1];
    major = z;
  }
  // A direction of all zeros has no longest component to divide by; it reads the centre of face 0.
  if (major == 0.0f) return {face, {0.5f, 0.5f, 0.0f}};
  return {face, {(across / major + 1) / 2, (down / major + 1) / 2, 0.0f}};
}

bool IsMipmapped(Minify minify) {
  return minify != Minify::kNearest && minify != Minify::kLinear && minify != Minify::kAnisotropicNearest &&
         minify != Minify::kAnisotropicLinear;
}
// Relies on the anisotropic codes being the highest in Minify, from 8 on.
bool IsAnisotropic(Minify minify) { return static_cast<uint32_t>(minify) >= 8; }
bool FiltersWithinLevel(Minify minify) {
  switch (minify) {
    case Minify::kLinear:
    case Minify::kLinearMipmapNearest:
    case Minify::kLinearMipmapLinear:
    case Minify::kAnisotropicLinear:
    case Minify::kAnisotropicLinearMipmap: return true;
    default: return false;
  }
}
bool BlendsLevels(Minify minify) {
  return minify == Minify::kNearestMipmapLinear || minify == Minify::kLinearMipmapLinear ||
         minify == Minify::kAnisotropicNearestMipmap || minify == Minify::kAnisotropicLinearMipmap;
}

Rgba Mix(const Rgba& a, const Rgba& b, float weightOfB) {
  Rgba mixed;
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = a[i] + (b[i] - a[i]) * weightOfB;
  return mixed;
}

}  // namespace

std::optional<Wrap> WrapOf(uint32_t code) {
  // Wrap has a fixed underlying type, so the conversion is defined for any code, and one that
  // matches no case falls out to nullopt.
  switch (Wrap{code}) {
    case Wrap::kRepeat:
    case Wrap::kMirroredRepeat:
    case Wrap::kClampToEdge:
    case Wrap::kMirrorClampToEdge:
    case Wrap::kClampToBorder:
    case Wrap::kMirrorClampToBorder: return Wrap{code};
    // The filter word has no clamp that stops at the edge.
    case Wrap::kClamp:
    case Wrap::kMirrorClamp: break;
  }
  return std::nullopt;
}

std::optional<Minify> MinifyOf(uint32_t code) {
  // Minify has no enumerators at 4 and 5, nor above 11. A code added to the enum has to be let
  // through here too.
  if (code > 11 || code == 4 || code == 5) return std::nullopt;
  return Minify{code};
}

float LevelOfDetail(float scaleSquared) {
  // Written as a negation so that a NaN is caught along with zero and negative scales. Minus
  // infinity survives any finite bias, so SampleChain magnifies.
  if (!(scaleSquared > 0.0f)) return -std::numeric_limits<float>::infinity();
  // An infinite scale is brought down to the largest finite float, as the bits of an infinity
  // would not split into a meaningful exponent and mantissa.
  const float value = std::min(scaleSquared, std::numeric_limits<float>::max());
  int exponent = 0;
  float mantissa = 0;
  // What frexp gives, read straight from the bits of a normal float.
  const auto bits = std::bit_cast<uint32_t>(value);
  const uint32_t biased = bits >> 23 & 0xFF;
  if (biased != 0) {
    exponent = static_cast<int>(biased) - 126;
    // Putting 126 in the exponent field leaves the mantissa from 0.5 up to 1, the range that frexp
    // uses.
    mantissa = std::bit_cast<float>((bits & 0x807FFFFFu) | 126u << 23);
  } else {
    // A subnormal has no implicit leading one, so its exponent field alone does not tell its size;
    // frexp normalises it.
    mantissa = std::frexp(value, &exponent);
  }
  // The half undoes the square of the scale. A squared scale of 8 has exponent 4 and mantissa 0.5
  // and gives 1.5 exactly; 6 has exponent 3 and mantissa 0.75 and gives 1.25, where the true
  // logarithm would give about 1.29.
  return 0.5f * (static_cast<float>(exponent - 1) + (2.0f * mantissa - 1.0f));
}

// `dimensions` may be at most 3, as it bounds the loops over the three-element coordinate and wrap
// arrays.
Sampler::Sampler(const Filtering& filtering, std::vector<LevelImage> levels, uint32_t dimensions, bool cubeMap)
    : filtering_(filtering), levels_(std::move(levels)), dimensions_(dimensions), cubeMap_(cubeMap) {}

// A sample's steps from its place in a level to the texels' colours are inlined where they are taken: each fragment
// that samples takes them once a level or more.
[[gnu::always_inline]] inline std::array<float, 3> Sampler::InTexels(const LevelImage& level,
                                                                     const std::array<float, 3>& at) const {
  if (filtering_.unnormalised) return at;
  return {at[0] * level.Width(), at[1] * level.Height(), at[2] * level.Depth()};
}

Rgba Sampler::TexelOrBorder(const LevelImage& level, std::array<int32_t, 3> at) const {
  const int32_t size[3] = {static_cast<int32_t>(level.Width()), static_cast<int32_t>(level.Height()),
                           static_cast<int32_t>(level.Depth())};
  // Axes that the texture does not have are forced to 0, whatever the caller left there. Being
  // outside on one real axis is enough to make the whole texel border.
  for (uint32_t axis = 0; axis < 3; ++axis) {
    if (axis >= dimensions_) {
      at[axis] = 0;
    } else if (at[axis] < 0 || at[axis] >= size[axis]) {
      return filtering_.border;
    }
  }
  return level.Texel(at[0], at[1], at[2]);
}

Rgba Sampler::Nearest(const LevelImage& level, const std::array<float, 3>& texels) const {
  const int32_t size[3] = {static_cast<int32_t>(level.Width()), static_cast<int32_t>(level.Height()),
                           static_cast<int32_t>(level.Depth())};
  std::array<int32_t, 3> at{};
  for (uint32_t axis = 0; axis < dimensions_; ++axis) {
    const Wrap wrap = filtering_.wrap[axis];
    at[axis] = Wrapped(wrap, FloorOf(Mirrored(wrap, texels[axis], size[axis])), size[axis]);
  }
  return TexelOrBorder(level, at);
}

[[gnu::always_inline]] inline Rgba Sampler::Linear(const LevelImage& level, const std::array<float, 3>& texels) const {
  const int32_t size[3] = {static_cast<int32_t>(level.Width()), static_cast<int32_t>(level.Height()),
                           static_cast<int32_t>(level.Depth())};
  if (dimensions_ == 2) {
    const LinearAxis s = AxisOf(filtering_.wrap[0], texels[0], size[0]);
    const LinearAxis t = AxisOf(filtering_.wrap[1], texels[1], size[1]);
    return Bilinear(level, {s.taps, t.taps, {}}, {s.weight, t.weight, 0.0f});
  }
  std::array<std::array<int32_t, 2>, 3> taps{};
  std::array<float, 3> weights{};
  for (uint32_t axis = 0; axis < dimensions_; ++axis) {
    const LinearAxis along = AxisOf(filtering_.wrap[axis], texels[axis], size[axis]);
    weights[axis] = along.weight;
    taps[axis] = along.taps;
  }
  Rgba sum{};
  // Each bit of `corner` picks the first or second tap on one axis: in a volume, corner 5 takes
  // the second on s and r and the first on t. The weights of all the corners add up to 1.
  for (uint32_t corner = 0; corner < 1u << dimensions_; ++corner) {
    std::array<int32_t, 3> at{};
    float weight = 1.0f;
    for (uint32_t axis = 0; axis < dimensions_; ++axis) {
      const bool second = corner >> axis & 1;
      at[axis] = taps[axis][second];
      weight *= second ? weights[axis] : 1.0f - weights[axis];
    }
    // A coordinate on a texel's centre gives its neighbour no weight. Skipping it saves the read,
    // and keeps an infinity there from turning the sum into NaN.
    if (weight == 0.0f) continue;
    const Rgba texel = TexelOrBorder(level, at);
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += weight * texel[i];
  }
  return sum;
}

// The corners in the order of Linear's walk, row by row, each weighed as it weighs them.
[[gnu::always_inline]] inline Rgba Sampler::Bilinear(const LevelImage& level,
                                                     const std::array<std::array<int32_t, 2>, 3>& taps,
                                                     const std::array<float, 3>& weights) const {
  const auto width = static_cast<int32_t>(level.Width()), height = static_cast<int32_t>(level.Height());
  const float across[2] = {1.0f - weights[0], weights[0]};
  const float down[2] = {1.0f - weights[1], weights[1]};
  Rgba sum{};
  const auto within = [](const std::array<int32_t, 2>& pair, int32_t size) {
    return pair[0] >= 0 && pair[0] < size && pair[1] >= 0 && pair[1] < size;
  };
  // The four are blended in one call only if every tap is a texel of the level, since BlendFour is
  // given no border colour.
  if (within(taps[0], width) && within(taps[1], height)) {
    const std::array<float, 4> each = {across[0] * down[0], across[1] * down[0], across[0] * down[1],
                                       across[1] * down[1]};
    // When this answers false, the loop below adds onto the same `sum`, so BlendFour must then
    // have left it at zero.
    if (level.BlendFour(taps[0], taps[1], each, sum)) return sum;
  }
  for (uint32_t row = 0; row < 2; ++row) {
    const int32_t y = taps[1][row];
    for (uint32_t column = 0; column < 2; ++column) {
      const float weight = across[column] * down[row];
      if (weight == 0.0f) continue;
      const int32_t x = taps[0][column];
      const bool border = x < 0 || x >= width || y < 0 || y >= height;
      const Rgba texel = border ? filtering_.border : level.Texel(x, y);
      for (size_t i = 0; i < sum.size(); ++i) sum[i] += weight * texel[i];
    }
  }
  return sum;
}

Rgba Sampler::SampleLevel(const LevelImage& level, const std::array<float, 3>& at, bool linear) const {
  // The conversion is done for each level, so one normalised coordinate lands on the same place in
  // every level of a chain. The NaN test follows it, to catch also a NaN that the multiplication
  // makes.
  std::array<float, 3> texels = InTexels(level, at);
  // A coordinate that is not a number, as a q of 0 over 0 gives, reads as 0.
  for (float& texel : texels) texel = std::isnan(texel) ? 0.0f : texel;
  return linear ? Linear(level, texels) : Nearest(level, texels);
}

Rgba Sampler::Minified(Chain chain, const std::array<float, 3>& at, float lod) const {
  const Minify minify = filtering_.minify;
  const bool linear = FiltersWithinLevel(minify);
  // The chain must not be empty, or the size less one would wrap round. Sample and SampleCube both
  // turn away textures without levels.
  const auto top = static_cast<float>(chain.size() - 1);
  if (!IsMipmapped(minify)) return SampleLevel(chain.front(), at, linear);
  if (!BlendsLevels(minify)) {
    // Rounds to the nearest level, with a half going to the finer one: 1.5 gives level 1 and 1.6
    // gives level 2.
    const float wanted = lod <= 0.5f ? 0.0f : std::ceil(lod + 0.5f) - 1.0f;
    return SampleLevel(chain[static_cast<size_t>(std::clamp(wanted, 0.0f, top))], at, linear);
  }
  if (lod >= top) return SampleLevel(chain.back(), at, linear);
  const float finer = std::floor(std::max(lod, 0.0f));
  const auto index = static_cast<size_t>(finer);
  return Mix(SampleLevel(chain[index], at, linear), SampleLevel(chain[index + 1], at, linear),
             std::max(lod, 0.0f) - finer);
}

Rgba Sampler::SampleChain(Chain chain, const SamplePoint& point) const {
  // The changes are measured in texels of the chain's first level, so that a level of detail of 0
  // means one of its texels to a pixel.
  const std::array<float, 3> x = InTexels(chain.front(), point.perX);
  const std::array<float, 3> y = InTexels(chain.front(), point.perY);
  const float alongX = SquaredLength(x);
  const float alongY = SquaredLength(y);
  const float major = std::max(alongX, alongY);
  const float lod = point.lod.value_or(LevelOfDetail(major)) + filtering_.lodBias + point.bias;

  const Minify minify = filtering_.minify;
  const bool sharp = minify == Minify::kNearestMipmapNearest || minify == Minify::kNearestMipmapLinear ||
                     minify == Minify::kAnisotropicNearestMipmap;
  // With a linear magnifying filter and a minifying one that takes nearest texels, magnification
  // lasts up to 0.5. At 0.3 the base level is thus still read smoothly, not with nearest texels.
  const float changeOver = filtering_.magnifyLinear && sharp ? 0.5f : 0.0f;
  if (lod <= changeOver) return SampleLevel(chain.front(), point.at, filtering_.magnifyLinear);
  if (!IsAnisotropic(minify)) return Minified(chain, point.at, lod);

  // Several samples along the longer axis, each as fine as the shorter one asks for.
  const uint32_t most = 1u << filtering_.anisotropyLog2;
  // The shorter axis is raised so that the ratio of the lengths stays within `most`. For a
  // footprint of 8 by 2 texels and a limit of 4, the squares 64 and 4 give 4 samples, and the
  // level of detail drops from 3 to 1, that of the shorter axis.
  const float minor = std::max(std::min(alongX, alongY), major / static_cast<float>(most * most));
  const auto samples = std::min(static_cast<uint32_t>(std::ceil(std::sqrt(major / minor))), most);
  if (samples <= 1) return Minified(chain, point.at, lod);
  // The step stays in the point's own coordinates, not texels, because SampleLevel converts each
  // sample's place itself.
  const std::array<float, 3>& step = alongX >= alongY ? point.perX : point.perY;
  const float finerLod = lod - std::log2(static_cast<float>(samples));
  Rgba sum{};
  for (uint32_t i = 0; i < samples; ++i) {
    std::array<float, 3> at = point.at;
    // The samples sit in the middle of equal parts of the step, centred on the point: four of them
    // lie at -0.375, -0.125, 0.125 and 0.375.
    const float offset = (static_cast<float>(i) + 0.5f) / static_cast<float>(samples) - 0.5f;
    for (size_t axis = 0; axis < at.size(); ++axis) at[axis] += offset * step[axis];
    const Rgba sample = Minified(chain, at, finerLod);
    for (size_t c = 0; c < sum.size(); ++c) sum[c] += sample[c] / static_cast<float>(samples);
  }
  return sum;
}

Rgba Sampler::Sample(const SamplePoint& point) const {
  if (cubeMap_) return SampleCube(point);
  if (levels_.empty()) return {};
  return SampleChain(levels_, point);
}

Rgba Sampler::SampleCube(const SamplePoint& direction) const {
  constexpr size_t kFaces = 6;
  if (levels_.size() < kFaces) return {};
  const auto [face, at] = OntoCube(direction.at);
  SamplePoint onFace{.at = at};
  // How far the neighbouring pixels' directions land from this one on the same face.
  const auto change = [&](const std::array<float, 3>& step, std::array<float, 3>& to) {
    // The neighbour's direction is projected as a whole and the two places subtracted, because the
    // division by the longest component makes the change on the face differ from the change in
    // direction.
    std::array<float, 3> next = direction.at;
    for (size_t axis = 0; axis < next.size(); ++axis) next[axis] += step[axis];
    const auto [nextFace, nextAt] = OntoCube(next);
    // Places on different faces cannot be compared, so a step that leaves the face counts as no
    // change. If both do, the scale is zero and by itself selects the base level.
    if (nextFace == face) to = {nextAt[0] - at[0], nextAt[1] - at[1], 0.0f};
  };
  change(direction.perX, onFace.perX);
  change(direction.perY, onFace.perY);
  // At least 1, by the test above. With 30 levels each face has 5, and face 4 starts at level 20.
  const size_t perFace = levels_.size() / kFaces;
  return SampleChain(Chain(levels_).subspan(face * perFace, perFace), onFace);
}

}  // namespace sim::texture
