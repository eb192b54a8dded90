// Filtering: from a place in a texture, and how fast it moves across the screen, to a texel colour.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/adapter/engine/texture/image.h"

namespace sim::texture {

// The wrap codes of the filter word.
enum class Wrap : uint32_t {
  kRepeat = 0,
  kMirroredRepeat = 1,
  kClampToEdge = 2,
  kMirrorClampToEdge = 3,
  // The coordinate stops at the texture's edge, so that a linear sample there takes half of the border; nearest
  // samples never reach it. The second mirrors first.
  kClamp = 4,
  kMirrorClamp = 5,
  kClampToBorder = 6,
  kMirrorClampToBorder = 7,
};
std::optional<Wrap> WrapOf(uint32_t code);

// The minification codes of the filter word.
enum class Minify : uint32_t {
  kNearest = 0,
  kLinear = 1,
  kNearestMipmapNearest = 2,
  kLinearMipmapNearest = 3,
  kNearestMipmapLinear = 6,
  kLinearMipmapLinear = 7,
  kAnisotropicNearest = 8,
  kAnisotropicLinear = 9,
  kAnisotropicNearestMipmap = 10,
  kAnisotropicLinearMipmap = 11,
};
std::optional<Minify> MinifyOf(uint32_t code);

struct Filtering {
  bool magnifyLinear = false;
  Minify minify = Minify::kNearest;
  uint32_t anisotropyLog2 = 0;
  float lodBias = 0.0f;
  std::array<Wrap, 3> wrap{};  // s, t, r
  Rgba border{};
  bool unnormalised = false;  // Coordinates count texels, as a rectangle texture's do.
};

// Where a fragment samples, in the texture's own coordinates, and how they change from one pixel to the next.
struct SamplePoint {
  std::array<float, 3> at{};
  std::array<float, 3> perX{};
  std::array<float, 3> perY{};
  // A level of detail given with the point, which stands for the one the scale would give (the bias still applies).
  std::optional<float> lod;
  // Added to the level of detail besides the sampler's own bias: what a biased sampling instruction carries.
  float bias = 0;
};

// The level of detail that the units work out from the squared scale of texels to pixels. The logarithm is that of
// the chip: the exponent of the float, and its mantissa read as a straight line to the next power of two.
float LevelOfDetail(float scaleSquared);

// The decoded levels of one texture: a mipmap chain, whose base level may be a volume, or the six faces of a cube
// map in the order +x, -x, +y, -y, +z, -z, each a chain of as many levels, the chains one after another.
class Sampler {
 public:
  Sampler(const Filtering& filtering, std::vector<LevelImage> levels, uint32_t dimensions, bool cubeMap = false);

  // `point` is a direction for a cube map.
  Rgba Sample(const SamplePoint& point) const;
  bool CubeMap() const { return cubeMap_; }

 private:
  using Chain = std::span<const LevelImage>;

  Rgba SampleCube(const SamplePoint& direction) const;
  Rgba SampleChain(Chain chain, const SamplePoint& point) const;
  Rgba Minified(Chain chain, const std::array<float, 3>& at, float lod) const;
  Rgba SampleLevel(const LevelImage& level, const std::array<float, 3>& at, bool linear) const;
  Rgba Nearest(const LevelImage& level, const std::array<float, 3>& texels) const;
  Rgba Linear(const LevelImage& level, const std::array<float, 3>& texels) const;
  Rgba Bilinear(const LevelImage& level, const std::array<std::array<int32_t, 2>, 3>& taps,
                const std::array<float, 3>& weights) const;
  Rgba TexelOrBorder(const LevelImage& level, std::array<int32_t, 3> at) const;
  std::array<float, 3> InTexels(const LevelImage& level, const std::array<float, 3>& at) const;

  Filtering filtering_;
  std::vector<LevelImage> levels_;
  uint32_t dimensions_;
  bool cubeMap_;
};

}  // namespace sim::texture
