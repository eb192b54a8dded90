// What the software pipeline computes for each vertex in the current state, as validation derived it.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

// Masks of SW_VTX_* bits.
struct SwVertexNeeds {
  uint32_t VertexNeeds = 0;        // computed for every vertex of a batch
  uint32_t LightingNeeds = 0;      // computed before a vertex is drawn
  PerFace<uint32_t> faceLitBit{};  // computed when that face of a two-sided polygon is drawn
};

}  // namespace zrv::gl
