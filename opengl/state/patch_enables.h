// The capability that tessellates each triangle into a curved patch before it is transformed.
#pragma once

#include <cstdint>

#include "opengl/state/capability_word.h"

namespace zrv::gl {

// The capability keeps the bit that it has in the context's second capability word.
enum class PatchEnable : uint32_t {
  kPnTriangles = 0x1,
};

struct PatchEnables : CapabilityWord<PatchEnable> {
  Flags<PatchEnable> offered;  // set when the context advertises the patches' extension, without which glEnable refuses
};

}  // namespace zrv::gl
