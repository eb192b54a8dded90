// What each texture unit has enabled: its targets and its coordinate generation.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"

namespace zrv::gl {

enum class UnitEnable : uint32_t;

struct TextureEnables {
  // The coordinate words hold the generation bits and, while no fragment program is on, a mirror of the target bits.
  std::array<Flags<UnitEnable>, kTextureUnitSlots> TexCoordUnitEnables{};
  std::array<Flags<UnitEnable>, kTextureUnitSlots> TexImageUnitEnables{};
};

}  // namespace zrv::gl
