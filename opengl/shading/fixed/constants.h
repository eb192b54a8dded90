// The constant registers of a generated program. Which it has is decided once; their values are loaded at each upload.
#pragma once

#include <array>
#include <cstdint>

#include "common/bounded_list.h"
#include "common/flags.h"
#include "opengl/base/allocation.h"
#include "opengl/state/generator_state.h"

namespace zrv::gl {

enum class ConstantKind : uint32_t {
  // Four registers each, indexed by vertex unit or texture unit.
  kComposite,
  kModelview,
  kNormalMatrix,
  kProjection,
  kTextureMatrix,

  // By light.
  kLightAmbient,
  kLightDiffuse,
  kLightSpecular,
  kLightPlace,
  kLightAxis,
  kDistanceAttenuation,
  kSpotCutoff,
  kSpecularThreshold,
  kConstantAttenuation,
  kSpotExponent,

  // By face; the first four in the order of MaterialColor.
  kEmission,
  kAmbient,
  kDiffuse,
  kSpecular,
  kSceneColor,
  kShininess,

  kLightModelAmbient,
  kFog,
  kPointSize,
  kPointAttenuation,
  kPointSizeRange,
  kRescaleFactor,
  kTexGenPlane,  // by TexGenPlaneIndex
};

constexpr ConstantKind MaterialConstant(MaterialColor color) {
  return static_cast<ConstantKind>(ToUnderlying(ConstantKind::kEmission) + color);
}

inline constexpr uint32_t kTexCoordComponents = 4;
constexpr uint32_t TexGenPlaneIndex(uint32_t unit, uint32_t coordinate) {
  return kTexCoordComponents * unit + coordinate;
}

struct ConstantId {
  ConstantKind kind{};
  uint32_t index = 0;

  bool operator==(const ConstantId&) const = default;
};

inline constexpr uint32_t kConstantSlots = 168;
using ConstantMap = std::array<int32_t, kConstantSlots>;  // the first register of each slot, or kVpAbsent
using ConstantList = BoundedList<ConstantId, kConstantSlots>;

uint32_t ProgConstantSlot(ConstantId id);

// Null for want of memory.
inline Owned<ConstantList> ProgCreateConstantList() { return MakeOwned<ConstantList>(); }

// Replaces both with what the current state needs, and answers the number of registers.
uint32_t ProgAssignFixedFunctionConstants(const GlContext& ctx, ConstantMap& map, ConstantList& list);

// Fills the entry's values, if it has any. Contexts share them: hold a FixedFunctionCacheLock until they are sent.
void ProgLoadFixedFunctionConstants(GlContext& ctx, FixedFunctionCacheEntry& entry);

}  // namespace zrv::gl
