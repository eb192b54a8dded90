// The number of primitive modes, GL_POINTS to GL_POLYGON, by which tables of per-mode values are sized and indexed.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

inline constexpr uint32_t kPrimitiveModes = GL_POLYGON + 1;

}  // namespace zrv::gl
