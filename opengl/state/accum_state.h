// The value that the accumulation buffer is cleared to.
#pragma once

#include "opengl/base/vector.h"

namespace zrv::gl {

struct AccumState {
  Color clearValue{};
};

}  // namespace zrv::gl
