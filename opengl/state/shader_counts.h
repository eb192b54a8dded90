// How many instructions, variants, invariants, local constants and locals a vertex shader has, or may have.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct VsCounts {
  uint32_t instructions = 0;
  uint32_t variants = 0;
  uint32_t invariants = 0;
  uint32_t localConstants = 0;
  uint32_t locals = 0;
};

inline constexpr VsCounts kSoftwareShaderLimits{0xFFFF, 32, 0xFFFF, 0xFFFF, 0xFFFF};

}  // namespace zrv::gl
