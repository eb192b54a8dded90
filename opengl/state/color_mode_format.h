// Whether a pixel format keeps colours or colour indices, and in what kind of number.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct ColorModeFormat {
  bool rgba = false;
  bool colorIndex = false;
  int32_t indexBits = 0;
  bool floatColor = false;

  friend bool operator==(const ColorModeFormat&, const ColorModeFormat&) = default;
};

}  // namespace zrv::gl
