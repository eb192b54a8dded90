// Each texture unit's environment and texture format, packed for the layers and the software pipeline.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

// The bits of unitKeyA that follow from the texture that the unit samples.
inline constexpr uint32_t kUnitKeyTextured = 0x1;
inline constexpr uint32_t kUnitKeyFormatClass = 0x70;

// Part of the GL_TEXTURE_BIT attribute group, with TextureUnits.
struct TextureUnitKeys {
  std::array<uint32_t, kTextureUnitSlots> unitKeyA{};
  std::array<uint32_t, kTextureUnitSlots> unitKeyB{};
  uint32_t PointCoordReplaceMask = 0;  // a bit for each unit's coordReplace
};

}  // namespace zrv::gl
