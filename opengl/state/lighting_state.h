// Lights, materials and the light model.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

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

// Only the emission is scaled; the other colours are factors of a light's.
struct MaterialRecord {
  Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
  Color diffuse{0.8f, 0.8f, 0.8f, 1.0f};
  Color specular{0.0f, 0.0f, 0.0f, 1.0f};
  Color emission{0.0f, 0.0f, 0.0f, 1.0f};
  float shininess = 0.0f;
  float ambientIndex = 0.0f;
  float specularIndex = 1.0f;
  float diffuseIndex = 1.0f;

  bool operator==(const MaterialRecord&) const = default;
};

// The GL_LIGHTING_BIT attribute group.
struct LightingState {
  GLenum shadeModel = GL_SMOOTH;
  GLenum ColorMaterialFace = GL_FRONT_AND_BACK;
  GLenum ColorMaterialMode = GL_AMBIENT_AND_DIFFUSE;
  Color LightModelAmbient{0.2f, 0.2f, 0.2f, 1.0f};  // scaled
  bool LocalViewer = false;
  bool TwoSidedLighting = false;
  bool SeparateSpecular = false;
  PerFace<MaterialRecord> materials{};
  std::array<LightRecord, kMaxLights> lights{};
};

}  // namespace zrv::gl
