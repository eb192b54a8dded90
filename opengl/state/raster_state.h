// How points, lines and polygons are rasterised and fogged, one record for each attribute group.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <array>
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

struct LineState {
  float requestedWidth = 1.0f;
  float smoothWidth = 1.0f;
  int32_t aliasedWidth = 1;
  int16_t stippleFactor = 1;
  uint16_t stipplePattern = 0xFFFF;
};

struct PolygonState {
  PerFace<GLenum> mode{GL_FILL, GL_FILL};
  GLenum cullFace = GL_BACK;
  GLenum frontFace = GL_CCW;
  float offsetFactor = 0.0f;
  float offsetUnits = 0.0f;
};

struct PolygonStippleState {
  static constexpr int32_t kSize = 32;

  std::array<uint8_t, kSize * kSize / 8> bytes{};
  std::array<uint32_t, kSize> rows{};  // the same rows as words; bit 31 is the leftmost pixel
};

struct FogState {
  GLenum mode = GL_EXP;
  float density = 1.0f;
  float start = 0.0f;
  float end = 1.0f;
  float linearScale = 1.0f;  // 1 / (end - start), or 0; kept while the mode is GL_LINEAR
  float index = 0.0f;
  uint8_t indexByte = 0;
  Color color{};       // times ColorScale
  Vec3 bufferColor{};  // in frame-buffer units
  std::array<uint8_t, 3> colorBytes{};
  GLenum coordinateSource = GL_FRAGMENT_DEPTH_EXT;
};

struct HintState {
  GLenum perspectiveCorrection = GL_DONT_CARE;
  GLenum pointSmooth = GL_DONT_CARE;
  GLenum lineSmooth = GL_DONT_CARE;
  GLenum polygonSmooth = GL_DONT_CARE;
  GLenum fog = GL_DONT_CARE;
  GLenum clipVolumeClipping = GL_DONT_CARE;
  GLenum generateMipmap = GL_DONT_CARE;
  GLenum textureCompression = GL_DONT_CARE;
};

}  // namespace zrv::gl
