// How lines are rasterised: their width and stipple.
#pragma once

#include <cstdint>

namespace zrv::gl {

// The stipple pattern whose every bit draws: a line stippled with it is solid.
inline constexpr uint16_t kSolidLineStipple = 0xFFFF;

struct LineState {
  float requestedWidth = 1.0f;
  float smoothWidth = 1.0f;
  int32_t aliasedWidth = 1;
  int16_t stippleFactor = 1;
  uint16_t stipplePattern = kSolidLineStipple;
};

}  // namespace zrv::gl
