// What other code needs of the per-fragment operations.
#pragma once

#include "opengl/state/color_buffer_state.h"

namespace zrv::gl {

struct GlContext;

// Stores the application's mask, and makes it active unless there is no draw buffer. Marks nothing.
void CoreStoreColorMask(GlContext& ctx, ColorMask mask);

// For the software pipeline's validation, when DirtyGroups has kAlphaTest.
void CoreBuildAlphaTestTable(GlContext& ctx);

}  // namespace zrv::gl
