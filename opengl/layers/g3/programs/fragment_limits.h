// The native limits of the third generation's pixel shaders, as its fragment-program compiler counts them.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct G3FragmentProgramLimits {
  uint32_t nativeAluInstructions = 64;
  uint32_t nativeIndirections = 4;
  uint32_t nativeParameters = 32;
  uint32_t programTemporaries = 16;
};

}  // namespace zrv::gl
