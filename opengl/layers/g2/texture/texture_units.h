// The texture units and the combiner program of the fixed-function texture environment.
#pragma once

#include "opengl/layers/g2/state.h"

namespace zrv::gl {

// The UpdateTextureState hook: loads every unit and builds the environment's program.
void G2UpdateTextureState(GlContext& ctx);
void G2UpdateTextureEnvironment(GlContext& ctx);

}  // namespace zrv::gl
