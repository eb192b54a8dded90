// The scissor box.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

struct ScissorState {
  WindowRect ScissorBox;
};

}  // namespace zrv::gl
