// The part words of the lighting group, which tell its hook which pieces of the light model, the materials and each
// light to emit.
#pragma once

#include <cstdint>

namespace zrv::gl {

enum class LightingPart : uint32_t { kSceneColor = 0x1, kModel = 0x4, kAll = 0x5 };
enum class SpotPart : uint32_t { kExponent = 0x1, kCutoff = 0x2, kAll = 0x3 };
enum class MaterialPart : uint32_t {
  kShininess = 0x1,
  kEmission = 0x2,
  kAmbient = 0x4,
  kDiffuse = 0x8,
  kSpecular = 0x10,
  kAll = 0x1F,
};
enum class LightPart : uint32_t {
  kAmbient = 0x1,
  kDiffuse = 0x2,
  kSpecular = 0x4,
  kColors = 0x7,
  kPosition = 0x8,
  kSpotDirection = 0x10,
  kAttenuation = 0x20,
  kAll = 0x3F,
};

}  // namespace zrv::gl
