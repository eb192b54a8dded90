// Culling by bounding box.
#pragma once

#include <array>
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {

// The ClassifyBox slot: where a box in object space lies in relation to the clip volume.
BoxClass HwClassifyBox(GlContext& ctx, const std::array<float, 6>& minAndMax);

}  // namespace zrv::gl
