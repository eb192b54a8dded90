// How points are rasterised: their size, its attenuation with distance, and sprites.
#pragma once

#include <GL/gl.h>

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

// The product's own point parameter, which draws points as quads, and its two values.
inline constexpr GLenum kPointQuadModeParameter = 0x60B3;
inline constexpr GLenum kPointQuadModeOff = 0x60B4;
inline constexpr GLenum kPointQuadModeOn = 0x60B5;

// One end of the range that attenuated point sizes are clamped to.
struct PointSizeBound {
  float value = 0.0f;
  float rounded = 1.0f;
  int32_t integer = 0;
};

struct PointState {
  float requestedSize = 1.0f;
  float smoothSize = 1.0f;
  int32_t aliasedSize = 1;
  PointSizeBound minimum;
  PointSizeBound maximum;
  float fadeThresholdSize = 1.0f;
  Vec3 distanceAttenuation{1.0f, 0.0f, 0.0f};
  bool attenuated = false;  // distanceAttenuation is not (1, 0, 0)
  bool quadMode = false;
  GLenum spriteRMode = GL_ZERO;
};

}  // namespace zrv::gl
