// Lights, materials and the light model, and what is derived from them to make lighting a vertex cheap.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

// Colours are stored multiplied by ColorScale and divided again when they are queried.
struct ColorScaling {
  Color ColorScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color InverseColorScale{1.0f, 1.0f, 1.0f, 1.0f};

  // From scaled colours to frame-buffer units: the channel maxima of the software colour buffer. The fog and
  // texture-environment colours are kept in these units too.
  Color bufferScale{1.0f, 1.0f, 1.0f, 1.0f};
  Color inverseBufferScale{1.0f, 1.0f, 1.0f, 1.0f};
};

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

// Samples of x to the power `exponent` from `start` to 1. Below `start` the power is too small to be seen.
struct PowerTable {
  static constexpr int32_t kSamples = 256;

  int32_t refCount;
  float start;
  float scale;  // samples for each unit of x
  float exponent;
  std::array<float, kSamples> samples;
};

// The tables in use, and some that were, by ascending exponent. The cache holds a reference on each.
struct PowerTableCache {
  PowerTable** tables = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

// The parts of a material, as the functions that update derived state are told about them.
enum class MaterialChange : uint32_t {
  kAmbient = 0x1,
  kDiffuse = 0x2,
  kSpecular = 0x4,
  kEmission = 0x8,
  kShininess = 0x10,
  kColorIndexes = 0x20,
  kAll = 0x3F,
};

struct MaterialDerivedRecord {
  Color sceneColor{};                   // emission + light-model ambient x material ambient
  float diffuseAlpha = 1.0f;            // clamped and scaled
  PowerTable* specularTable = nullptr;  // held; null until one could be made
  float diffuseIndexRange = 1.0f;       // diffuseIndex - ambientIndex
  float specularIndexRange = 1.0f;      // specularIndex - ambientIndex
};

// Light colour x material colour.
struct LightProducts {
  Color ambient{};
  Color diffuse{};
  Color specular{};
};

struct LightDerivedRecord {
  PerFace<LightProducts> products{};
  const LightRecord* light = nullptr;
  LightDerivedRecord* next = nullptr;  // in ActiveLightList
  bool general = false;                // positional, a spot, or seen by a local viewer

  Vec4 eyePosition{};
  Vec3 attenuation{};  // constant, linear, quadratic
  float inverseConstant = 1.0f;

  bool isSpot = false;
  Vec4 spotDirection{0.0f, 0.0f, -1.0f, 0.0f};  // unit length, in eye space
  float spotCosine = 0.0f;
  PowerTable* spotTable = nullptr;  // held; null until one could be made

  // For a light at infinity: unit vectors in eye space, and the same taken back to object space.
  Vec4 direction{};
  Vec4 halfVector{};
  Vec4 directionObject{};
  Vec4 halfVectorObject{};

  // Colour-index mode.
  float specularLuminance = 0.0f;
  float diffuseLuminance = 0.0f;
};

struct DerivedLighting {
  PerFace<MaterialDerivedRecord> materials{};
  std::array<LightDerivedRecord, kMaxLights> lights{};
  LightDerivedRecord* ActiveLightList = nullptr;
  Color FrontBaseColor{};  // the front colour of a vertex that no light shines on
  Face ColorMaterialTarget = kFrontFace;
  bool MaterialsEqual = true;
  bool FrontBackMaterialShortcut = false;  // first generation: two-sided lighting needs one material only
  PowerTableCache powerTables;
};

}  // namespace zrv::gl
