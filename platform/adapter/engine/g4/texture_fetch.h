// The texture fetches of one draw's pixel program: each fetch constant's sampler, made the first time a fetch names
// it and kept for the rest of the draw, and a cube map's coordinates (a place on a face, and the face) turned into
// the direction through them that the sampler takes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/g4/program_run.h"
#include "platform/adapter/engine/g4/shader_state.h"
#include "platform/adapter/engine/g4/textures.h"
#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g4 {

class TextureFetches {
 public:
  TextureFetches(const Chip& chip, const ShaderState& state) : chip_(chip), state_(state) {}

  // A texture fetch's sample, or the share of it that the border gives (in every component) for a border fetch.
  Vector Sample(FetchSlot::Kind kind, uint32_t constant, const Vector& at, const FetchGradient& change,
                std::optional<float> lod);
  // Makes ready the sampler that such a fetch would read, as a sample does, without sampling.
  void Prepare(FetchSlot::Kind kind, uint32_t constant) { SamplerOf(ReadingOf(kind), constant); }
  // The first field of a fetch constant met so far that the card does not read.
  const UnknownField& Unknown() const { return unknown_; }

 private:
  static constexpr uint32_t kConstants = ShaderState::kFetchConstants;
  static Reading ReadingOf(FetchSlot::Kind kind) {
    return kind == FetchSlot::Kind::kBorderShare ? Reading::kBorderShare : Reading::kTexels;
  }
  // Null for a constant that no packet loaded, or one the card cannot read.
  const texture::Sampler* SamplerOf(Reading reading, uint32_t constant) {
    const std::optional<std::optional<texture::Sampler>>& slot = samplers_[SlotOf(reading)][constant % kConstants];
    if (!slot) return MakeSampler(reading, constant);
    return *slot ? &**slot : nullptr;
  }
  static uint32_t SlotOf(Reading reading) { return reading == Reading::kBorderShare ? 1 : 0; }
  // Makes the sampler of a constant that no fetch named before.
  const texture::Sampler* MakeSampler(Reading reading, uint32_t constant);

  const Chip& chip_;
  const ShaderState& state_;
  UnknownField unknown_;
  // By reading, then constant: absent until a fetch names it, then the sampler if there is one.
  std::array<std::array<std::optional<std::optional<texture::Sampler>>, kConstants>, 2> samplers_;
  // The card's own sampler of a constant's texels, where it takes the texture.
  std::array<std::optional<TiledSampler>, kConstants> tiled_;
};

}  // namespace sim::g4
