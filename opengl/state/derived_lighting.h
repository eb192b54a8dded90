// What is derived from the lights, the materials and the light model to make lighting a vertex cheap.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct LightRecord;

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
