// How many texture units, vertex units and streams, draw buffers and generic attributes a context has: the counts that
// loops over units and the program parsers read, apart from the rest of the limits.
#pragma once

#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

// The defaults are those of the first generation; a layer's InitContext raises what its chip has more of.
struct UnitCounts {
  uint32_t MaxTextureCoordUnits = 3;
  uint32_t MaxTextureImageUnits = 3;
  uint32_t MaxActiveTextureUnits = 3;  // units that glActiveTextureARB can select
  uint32_t MaxTextureUnits = 3;        // units with a fixed-function environment
  uint32_t MaxVertexUnits = kVertexUnitSlots;
  uint32_t MaxVertexStreams = kVertexStreamSlots;
  uint32_t maxDrawBuffers = kDrawBufferSlots;
  uint32_t maxVertexAttributes = 32;
};

}  // namespace zrv::gl
