/*
 * Turns a pixel program's fetch into a sample. The sampler for the fetch constant is looked up
 * first and built on its first use, which also settles whether the constant has a tiled sampler. A
 * flat fetch then passes its coordinates straight on, while one from a cube map first has its
 * place and its changes turned into directions.
 */
#include "platform/adapter/engine/g4/texture_fetch.h"

namespace sim::g4 {
namespace {

// The direction of unit major axis through place (s, t) of a cube map's face, the inverse of the cube operation.
std::array<float, 3> DirectionThroughFace(float s, float t, float face) {
  const float across = 2 * s - 1, down = 2 * t - 1;
  // The centre of face 0, s = t = 0.5, gives (1, 0, 0); its edge at s = 1 gives (1, 0, -1).
  switch (static_cast<int>(face)) {
    case 0: return {1, -down, -across};
    case 1: return {-1, -down, across};
    case 2: return {across, 1, down};
    case 3: return {across, -1, -down};
    case 4: return {across, -down, 1};
    default: return {-across, -down, -1};
  }
}

}  // namespace

const texture::Sampler* TextureFetches::MakeSampler(Reading reading, uint32_t constant) {
  std::optional<std::optional<texture::Sampler>>& slot = samplers_[SlotOf(reading)][constant % kConstants];
  const std::optional<std::array<uint32_t, ShaderState::kFetchDwords>> words = state_.FetchConstant(constant);
  std::optional<texture::Sampler> sampler;
  if (words) {
    sampler = g4::SamplerOf(chip_, *words, unknown_, reading,
                            reading == Reading::kTexels ? &tiled_[constant % kConstants] : nullptr);
  }
  unknown_.Note(!words, "fetch constant: none");
  // The slot is filled even when there is no sampler, so a constant that cannot be read is tried
  // once, not at each fetch.
  slot.emplace(std::move(sampler));
  return *slot ? &**slot : nullptr;
}

Vector TextureFetches::Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
                              std::optional<float> lod) {
  const texture::Sampler* found = SamplerOf(ReadingOf(kind), constant);
  if (found == nullptr) return {0, 0, 0, 1};
  const texture::Sampler& sampler = *found;
  Vector sampled;
  const std::optional<TiledSampler>& tiled = tiled_[constant % kConstants];
  // Both readings of a constant share its tiled sampler, which holds real texels, so a border
  // fetch must pass it by.
  if (kind == FetchSlot::Kind::kTexture && tiled) {
    sampled = tiled->Sample({.at = {at[0], at[1], at[2]}, .perX = change.perX, .perY = change.perY, .lod = lod});
  } else if (!sampler.CubeMap()) {
    sampled = sampler.Sample({.at = {at[0], at[1], at[2]}, .perX = change.perX, .perY = change.perY, .lod = lod});
  } else {
    // A cube map's coordinates are a place on a face and the face; the sampler takes the direction through it.
    const std::array<float, 3> direction = DirectionThroughFace(at[0], at[1], at[2]);
    // On face 0 a step of 0.25 in s from the centre changes the direction by (0, 0, -0.5).
    const auto step = [&](const std::array<float, 3>& by) {
      std::array<float, 3> change{};
      if (by[2] != 0) return change;  // The neighbour lies on another face.
      const std::array<float, 3> there = DirectionThroughFace(at[0] + by[0], at[1] + by[1], at[2]);
      for (uint32_t k = 0; k < 3; ++k) change[k] = there[k] - direction[k];
      return change;
    };
    sampled = sampler.Sample({.at = direction, .perX = step(change.perX), .perY = step(change.perY), .lod = lod});
  }
  // Texels read as 0 and the border as 1 here, so x is already the share, such as 0.25 for a
  // quarter.
  if (kind == FetchSlot::Kind::kBorderShare) sampled = {sampled[0], sampled[0], sampled[0], sampled[0]};
  return sampled;
}

}  // namespace sim::g4
