// The third generation's private part of a texture object: its sampler state and the placement of its levels, kept as
// the words of the chip's texture registers, which the unit emission copies as they stand.
#pragma once

#include <array>
#include <cstdint>

#include "common/bit_field.h"
#include "opengl/state/texture_object.h"

namespace zrv::gl {

namespace g3 {

// 2048 texels, levels 0 to 11.
inline constexpr int32_t kTextureLevels = 12;

enum class LevelTiling : uint32_t { kLinear = 0, kMicro = 1, kSquare = 2 };

// Where a level lies and how it is tiled.
namespace level_offset {
using Macro = Bit<2>;
using Tiling = BitField<4, 3, LevelTiling>;
inline constexpr uint32_t kAddressMask = ~0x1Fu;  // 32-byte aligned
}  // namespace level_offset

}  // namespace g3

struct G3TextureData {
  uint32_t filterWord = 0;
  uint32_t filterWord2 = 0;
  uint32_t sizeWord = 0;
  uint32_t formatWord = 0;
  uint32_t borderColorWord = 0;
  uint32_t offsetWord = 0;
  uint32_t extraWord = 0;
  std::array<uint32_t, g3::kTextureLevels> levelOffsetWords{};
  std::array<uint32_t, g3::kTextureLevels> levelSizeWords{};
  std::array<uint32_t, g3::kTextureLevels> levelFormatWords{};
  uint32_t wideTexelFlag = 0;
  uint32_t unfilterableFlag = 0;
};
static_assert(sizeof(G3TextureData) == 45 * sizeof(uint32_t));

inline G3TextureData& G3Texture(TextureObject& texture) { return *static_cast<G3TextureData*>(texture.layerData); }
inline const G3TextureData& G3Texture(const TextureObject& texture) {
  return *static_cast<const G3TextureData*>(texture.layerData);
}

}  // namespace zrv::gl
