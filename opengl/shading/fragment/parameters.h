// The current values of a fragment program's parameters, for the layer that loads them into its constant registers.
#pragma once

#include "opengl/shading/fragment/code.h"

namespace zrv::gl {

struct GlContext;

// Leaves `value` alone for a binding that is not to GL state, such as a literal constant.
void ProgFetchStateParameter(const GlContext& ctx, const FragmentProgramBinding& binding, Vec4& value);

}  // namespace zrv::gl
