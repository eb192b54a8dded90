// Culling by bounding box.
#pragma once

#include <array>

#include "opengl/state/box_class.h"

namespace zrv::gl {

struct GlContext;

// The ClassifyBox slot: where a box in object space lies in relation to the clip volume.
BoxClass HwClassifyBox(GlContext& ctx, const std::array<float, 6>& minAndMax);

}  // namespace zrv::gl
