// The lights, as glLight sets them.
#pragma once

#include <array>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

inline constexpr float kNoSpotCutoff = 180.0f;

// The colours are scaled.
struct LightRecord {
  Color ambient{0.0f, 0.0f, 0.0f, 1.0f};
  Color diffuse{0.0f, 0.0f, 0.0f, 1.0f};
  Color specular{0.0f, 0.0f, 0.0f, 1.0f};
  Vec4 position{0.0f, 0.0f, 1.0f, 0.0f};  // as it was given
  Vec4 eyePosition{0.0f, 0.0f, 1.0f, 0.0f};
  Vec4 spotDirection{0.0f, 0.0f, -1.0f, 0.0f};  // in eye space
  float spotCutoff = kNoSpotCutoff;
  float constantAttenuation = 1.0f;
  float linearAttenuation = 0.0f;
  float quadraticAttenuation = 0.0f;
  float spotExponent = 0.0f;

  bool IsSpot() const { return spotCutoff != kNoSpotCutoff; }
  bool IsPositional() const { return eyePosition[kW] != 0.0f; }
};

// Part of the GL_LIGHTING_BIT attribute group, with LightingState and FaceMaterials.
struct LightSources {
  std::array<LightRecord, kMaxLights> lights{};
};

}  // namespace zrv::gl
