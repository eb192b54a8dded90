// The third generation's texture units as the slot registers set them up when a draw starts: the slots that the
// enable register names, each serving the unit in the top bits of its filter word, with the texels that its size,
// format and offset words point at.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/adapter/chip.h"
#include "platform/adapter/engine/texture/sampling.h"
#include "platform/adapter/engine/unknown_field.h"

namespace sim::g3 {

inline constexpr uint32_t kTextureUnits = 16;

// The format word's texel code, component signs and the four channels' sources, and how one texel of it reads.
struct TexelFormat {
  uint32_t code = 0;
  uint32_t signs = 0;    // A bit for each component, the first lowest.
  uint32_t swizzle = 0;  // Alpha, red, green, blue: three bits each, 0-3 a component, 4 zero and 5 one.

  static TexelFormat Of(uint32_t formatWord);
  bool Known() const;
  bool Blocks() const;  // 4 x 4 texels to an element.
  uint32_t ElementBytes() const;
  texture::Rgba Decode(std::span<const uint8_t> element, uint32_t x = 0, uint32_t y = 0) const;
  // The units' own format whose texels lie and read as this format's do, component for component, so that a level
  // of it is read and filtered with its layout known; none where no such format matches.
  std::optional<texture::TexelCode> UnitsOwnCode() const;
};

// The pitch in bytes of a row of `width` texels as the chip addresses a level of the tiling in `flags`.
uint32_t LevelPitch(uint32_t width, const TexelFormat& format, uint32_t flags);

class TextureUnits {
 public:
  // Reads the registers and the texels that they point at, of the enabled slots whose units are among
  // `sampledUnits` (a bit each): a slot that no instruction samples is not read. The chip's lock is held.
  TextureUnits(const Chip& chip, uint32_t sampledUnits);

  const texture::Sampler* SamplerOf(uint32_t unit) const {
    return unit < kTextureUnits && samplers_[unit] ? &*samplers_[unit] : nullptr;
  }
  // A word held a code whose effect the card does not know, or a unit was named twice.
  const UnknownField& UnknownState() const { return unknownState_; }

 private:
  void ReadSlot(const Chip& chip, uint32_t slot);

  std::array<std::optional<texture::Sampler>, kTextureUnits> samplers_;
  UnknownField unknownState_;
};

}  // namespace sim::g3
