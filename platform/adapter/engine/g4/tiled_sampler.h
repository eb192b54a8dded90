// The sampler of the textures that most draws read: a two-dimensional chain of levels in the chip's tiles, of four
// bytes a texel that the units' own readers read, repeated or clamped to its edge along each axis, and filtered
// without anisotropy. It samples as texture::Sampler samples the same levels, bit for bit, but places each texel
// itself, inline, rather than asking the surface for each one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/texture/texels.h"

namespace sim::g4 {

class TiledSampler {
 public:
  struct Level {
    const uint8_t* bytes = nullptr;  // As much of the level as it takes in memory, together on the host.
    uint32_t size = 0;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t pitch = 0;  // Bytes.
    uint32_t originX = 0;
    uint32_t originY = 0;
  };

  // Whether the sampler takes textures filtered so and of this format: else texture::Sampler samples them.
  static bool Takes(const texture::Filtering& filtering, texture::TexelCode code);
  TiledSampler(const texture::Filtering& filtering, std::vector<Level> levels, texture::TexelCode code);

  texture::Rgba Sample(const texture::SamplePoint& point) const;
  // Where texel (x, y) of a level lies in its memory: where TiledPlace places it in the surface of the level's pitch.
  static uint32_t PlaceOfTexel(const Level& level, uint32_t x, uint32_t y);

 private:
  texture::Rgba Minified(const std::array<float, 3>& at, float lod) const;
  texture::Rgba SampleLevel(const Level& level, const std::array<float, 3>& at, bool linear) const;
  texture::Rgba Nearest(const Level& level, const std::array<float, 3>& texels) const;
  texture::Rgba Linear(const Level& level, const std::array<float, 3>& texels) const;
  // The texel at a place inside the level, or none, as 0, where it lies beyond the level's memory.
  texture::Rgba Texel(const Level& level, uint32_t x, uint32_t y) const;

  texture::Filtering filtering_;
  std::vector<Level> levels_;
  std::array<bool, 2> repeats_{};  // Else it clamps to the edge.
  texture::TexelReader reader_;
  texture::TexelBlender blender_;
};

}  // namespace sim::g4
