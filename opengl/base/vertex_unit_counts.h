// How many vertex units (blended modelviews), vertex streams and generic attributes a context has.
#pragma once

#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

// The defaults are those of the first generation; a layer's InitContext changes what its chip has otherwise.
struct VertexUnitCounts {
  uint32_t MaxVertexUnits = kVertexUnitSlots;
  uint32_t MaxVertexStreams = kVertexStreamSlots;
  uint32_t maxVertexAttributes = 32;
};

}  // namespace zrv::gl
