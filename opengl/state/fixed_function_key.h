// A summary of the fixed-function state that shapes a generated vertex program, by which that program is found again.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

enum class FixedFunctionBit : uint32_t {
  kEmulationMode = 0x3,  // a PrimitiveEmulation
  kLocalViewer = 0x4,
  kIdentityComposite = 0x8,
  kVertexBlend = 0x10,
  kRescaleNormal = 0x20,
  kGenerationNeedsNormals = 0x40,
  kNormalize = 0x80,
  kPointAttenuation = 0x100,
  kWeightSumUnity = 0x200,
  kBlendEyeSpace = 0x400,
  kTwoVertexUnits = 0x800,
  kWeightCount = 0x7000,
  kUnit0SecondStream = 0x8000,
  kUnit1SecondStream = 0x10000,
  kFragmentProgram = 0x20000,
  kFogInterpolant = 0x40000,
  kPositionInterpolant = 0x80000,
  kLighting = 0x100000,
  kSeparateSpecular = 0x200000,
  kTwoSided = 0x400000,
  kSpecularSum = 0x800000,
  kSecondaryColorCopy = 0x1000000,
  kFogMode = 0x6000000,
  kFogCoordinate = 0x8000000,
  kPassThrough = 0x10000000,
  kTessellation = 0x20000000,
  kUnit2SecondStream = 0x40000000,
  kUnit3SecondStream = 0x80000000,
};

// A TexCoordCodeWord holds one of these for each of S, T, R and Q.
enum class TexGenCode : uint32_t { kNone, kEyeLinear, kObjectLinear, kSphereMap, kNormalMap, kReflectionMap };
inline constexpr uint32_t kTexGenCodeShift = 2;
inline constexpr uint32_t kTexGenCodeBits = 3;

constexpr TexGenCode TexGenCodeOf(uint16_t codeWord, uint32_t coordinate) {
  return static_cast<TexGenCode>(codeWord >> (kTexGenCodeShift + kTexGenCodeBits * coordinate) &
                                 LowBits(kTexGenCodeBits));
}

// Keys are compared word by word, so a bit without a meaning stays zero.
struct FixedFunctionStateKey {
  Flags<FixedFunctionBit> state;
  uint32_t fragmentTexCoordUnits = 0;
  std::array<uint16_t, kTextureCoordSlots> TexCoordCodeWord{};  // these two are kept by SwComputeTexCoordSources
  uint32_t reserved = 0;
  uint32_t materialSources = 0;  // 0 while the materials come with the vertices
  std::array<uint16_t, kMaxLights> lights{};
};
static_assert(sizeof(FixedFunctionStateKey) == 12 * sizeof(uint32_t));

}  // namespace zrv::gl
