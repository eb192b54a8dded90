// Which of the hardware and software paths the last validation chose, and what each vertex needs on them.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct PathState {
  bool ForceSoftwareTransform = false;
  bool SoftwareTransformActive = false;
  bool SoftwareRasterPath = false;
  bool BoundTexturesValid = false;

  // Masks of SW_VTX_* bits.
  uint32_t VertexNeeds = 0;        // computed for every vertex of a batch
  uint32_t LightingNeeds = 0;      // computed before a vertex is drawn
  PerFace<uint32_t> faceLitBit{};  // computed when that face of a two-sided polygon is drawn
};

}  // namespace zrv::gl
