// A summary of the fixed-function state that shapes a generated vertex program, by which that program is found again.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"

namespace zrv::gl {

enum class FixedFunctionBit : uint32_t {
  kGenerationNeedsNormals = 0x40,
  kPointAttenuation = 0x100,
  kFragmentProgram = 0x20000,
};

// Keys are compared word by word, so a bit without a meaning stays zero.
struct FixedFunctionStateKey {
  Flags<FixedFunctionBit> state;
  uint32_t moreState = 0;
  std::array<uint16_t, 8> TexCoordCodeWord{};  // by texture unit; kept by SwComputeTexCoordSources
  std::array<uint32_t, 6> details{};
};

}  // namespace zrv::gl
