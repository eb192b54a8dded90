// What a context can do: the limits that every generation starts from, and that a hardware layer raises for its chip.
// How many units of each kind it has lies apart (`unit_counts.h`).
#pragma once

#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// Anti-aliased points and lines come in sizes from `minimum` to `maximum` in steps of `granularity`.
struct SmoothSizeRange {
  float minimum = 1.0f;
  float maximum = 10.0f;
  float granularity = 0.125f;
};

struct AliasedSizeRange {
  int32_t minimum = 1;
  int32_t maximum = 10;
};

// The defaults are those of the first generation; a layer's InitContext raises what its chip does better.
struct ImplementationLimits {
  int32_t maxRangeDrawSpan = 0xFFFF;  // GL_MAX_ELEMENTS_INDICES
  int32_t maxCurvettaLevel = 7;

  int32_t maxTextureLevels = 12;
  int32_t maxTextureSize = 0;  // these follow from maxTextureLevels, unless a layer sets a smaller 3D size
  int32_t max3DTextureSize = 0;
  int32_t maxCubeMapTextureSize = 0;
  int32_t maxRectangleTextureSize = 2048;
  int32_t maxTextureAnisotropy = 1;
  float maxTextureLodBias = 0.0f;
  bool normalizesRectangleCoords = false;  // the texture pass scales rectangle coordinates into [0, 1]

  SmoothSizeRange smoothPointSize;
  AliasedSizeRange aliasedPointSize;
  SmoothSizeRange smoothLineWidth;
  AliasedSizeRange aliasedLineWidth;

  float MaxWindowCoordinate = 2047.625f;
  Vec2 viewportBias{kWindowOrigin, kWindowOrigin};
  float viewportEpsilon = 1.0f / 2048;  // the smallest step that still changes a biased coordinate
  float depthMaximum = 1.0f;            // window z of the far end of the depth range
  float inverseDepthMaximum = 1.0f;
};

}  // namespace zrv::gl
