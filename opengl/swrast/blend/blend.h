// Picking the blend procedures of the software pipeline.
#pragma once

#include <span>

#include "opengl/state/blend.h"

namespace zrv::gl {

void SwPickBlendProcs(GlContext& ctx);

}  // namespace zrv::gl
