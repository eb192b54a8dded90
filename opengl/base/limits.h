// Implementation limits: those that every generation shares, and those that a hardware layer sets for its chip.
#pragma once

#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

inline constexpr uint32_t kMaxLights = 8;
inline constexpr uint32_t kMaxClipPlanes = 6;
inline constexpr uint32_t kAttribStackDepth = 16;
inline constexpr uint32_t kClientAttribStackDepth = 16;
inline constexpr int32_t kModelviewStackDepth = 32;
inline constexpr int32_t kProjectionStackDepth = 10;
inline constexpr int32_t kTextureStackDepth = 10;
inline constexpr int32_t kColorStackDepth = 10;
inline constexpr int32_t kProgramMatrixStackDepth = 32;
inline constexpr int32_t kMaxNameStackDepth = 128;
inline constexpr int32_t kMaxEvalOrder = 30;
inline constexpr int32_t kMaxListNesting = 64;
inline constexpr int32_t kMaxPixelMapTable = 65536;
inline constexpr int32_t kPixelCounterBits = 32;
inline constexpr int32_t kMaxViewportSize = 2048;
inline constexpr int32_t kSubPixelBits = 4;

// Room in the context for the largest generation. How much of it a context uses is in ImplementationLimits.
inline constexpr uint32_t kTextureUnitSlots = 24;
inline constexpr uint32_t kTextureCoordSlots = 8;
inline constexpr uint32_t kVertexUnitSlots = 4;
inline constexpr uint32_t kVertexStreamSlots = 2;
inline constexpr uint32_t kDrawBufferSlots = 4;
inline constexpr uint32_t kAuxBufferSlots = 4;
inline constexpr uint32_t kProgramMatrixSlots = 32;

// Device coordinates are window coordinates moved by this much in x and y, which keeps clipped geometry positive
// and snaps it to the sub-pixel grid of a float.
inline constexpr int32_t kWindowOrigin = 0x1800;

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
  uint32_t MaxTextureCoordUnits = 3;
  uint32_t MaxTextureImageUnits = 3;
  uint32_t MaxActiveTextureUnits = 3;  // units that glActiveTextureARB can select
  uint32_t MaxTextureUnits = 3;        // units with a fixed-function environment
  uint32_t MaxVertexUnits = kVertexUnitSlots;
  uint32_t MaxVertexStreams = kVertexStreamSlots;
  uint32_t MaxDrawBuffers = kDrawBufferSlots;
  uint32_t maxVertexAttributes = 32;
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
