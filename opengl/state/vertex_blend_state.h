// The vertex-blend settings: how many units blend and which stream feeds each.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"

namespace zrv::gl {

// Which units take part is VertexEnables::VertexUnitMask.
struct VertexBlendState {
  uint32_t VertexUnitCount = 1;
  uint32_t VertexSourceUnit = 0;
  std::array<uint32_t, kVertexUnitSlots> VertexSources{};  // the stream that feeds each unit
  uint32_t WeightsPerVertex = 0;                           // kept by the layer's validation
};

}  // namespace zrv::gl
