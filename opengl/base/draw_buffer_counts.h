// How many colour buffers a context's fragments may be drawn into at once.
#pragma once

#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

struct DrawBufferCounts {
  uint32_t maxDrawBuffers = kDrawBufferSlots;
};

}  // namespace zrv::gl
