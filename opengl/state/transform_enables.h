// The capabilities of the transformation to eye space: how normals are scaled, and the clip planes.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// Each capability keeps the bit that it has in the context's capability words.
enum class TransformEnable : uint32_t {
  kNormalize = 0x4000000,
  kRescaleNormal = 0x40000000,
};

struct TransformEnables : CapabilityWord<TransformEnable> {
  uint32_t ClipPlaneEnables = 0;  // bit per plane
};

}  // namespace zrv::gl
