// A buffer's tiling class, as its descriptor keeps it, and the memory service's tiling mode of the same layout.
#pragma once

#include <cstdint>

#include "common/qbx_memory.h"

namespace zrv::gl {

// A tiling class is a set of kMacroTiled, kMicroTiled and this.
inline constexpr uint32_t kSquareMicroTiled = 0x4;

uint32_t TilingClassOf(TilingMode mode);
TilingMode TilingModeOf(uint32_t tilingClass);

}  // namespace zrv::gl
