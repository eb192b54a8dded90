// A box of texels of a texture level.
#pragma once

#include <cstdint>

namespace zrv::gl {

// A box of texels.
struct TextureRegion {
  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t width = 1;
  int32_t height = 1;
  int32_t depth = 1;
};

}  // namespace zrv::gl
