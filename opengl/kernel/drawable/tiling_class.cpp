/*
 * Translates between tiling modes and tiling classes; the modes in kModes survive a round trip,
 * while the two depth modes come back as kMacro.
 */
#include "opengl/kernel/drawable/tiling_class.h"

#include <array>

#include "opengl/base/surface_description.h"

namespace zrv::gl {

uint32_t TilingClassOf(TilingMode mode) {
  switch (mode) {
    case TilingMode::kMacro:
    case TilingMode::kDepth16:
    case TilingMode::kDepth32: return kMacroTiled;
    case TilingMode::kMicro: return kMicroTiled;
    case TilingMode::kMacroMicro: return kMacroTiled | kMicroTiled;
    case TilingMode::kSquareMicro: return kSquareMicroTiled;
    case TilingMode::kMacroSquareMicro: return kMacroTiled | kSquareMicroTiled;
    default: return 0;
  }
}

TilingMode TilingModeOf(uint32_t tilingClass) {
  // The class itself is the index, so the order is fixed: kSquareMicroTiled, which is 4, picks the
  // fifth entry. Classes from 6 up become linear.
  constexpr std::array kModes{TilingMode::kLinear,     TilingMode::kMacro,       TilingMode::kMicro,
                              TilingMode::kMacroMicro, TilingMode::kSquareMicro, TilingMode::kMacroSquareMicro};
  return tilingClass < kModes.size() ? kModes[tilingClass] : TilingMode::kLinear;
}

}  // namespace zrv::gl
