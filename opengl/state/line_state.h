// How lines are rasterised: their width and stipple.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct LineState {
  float requestedWidth = 1.0f;
  float smoothWidth = 1.0f;
  int32_t aliasedWidth = 1;
  int16_t stippleFactor = 1;
  uint16_t stipplePattern = 0xFFFF;
};

}  // namespace zrv::gl
