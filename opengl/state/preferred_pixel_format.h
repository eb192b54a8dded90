// The layout in which a layer would rather be handed client pixels.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

struct PreferredPixelFormat {
  GLenum format;
  GLenum type;
  int bytesPerPixel;
  uint32_t surfaceFormat;
};

}  // namespace zrv::gl
