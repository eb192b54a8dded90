// The vertex engine's registers that take a vertex attribute or a material value written between vertices, and the
// packed colour that they take.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "opengl/base/vector.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl::g2 {

inline constexpr uint32_t kOpaqueAlphaByte = 0xFF000000;

// A colour of bytes as the engine takes it: red in the low byte; a colour of three bytes is opaque.
template <size_t kCount>
uint32_t PackedBytes(const GLubyte* v) {
  uint32_t word = kOpaqueAlphaByte;
  std::memcpy(&word, v, kCount);
  return word;
}

// What the engine makes of a packed colour.
inline Color UnpackedBytes(uint32_t packed) {
  Color color;
  for (size_t i = 0; i < color.size(); ++i) color[i] = static_cast<float>(packed >> 8 * i & 0xFF) / 255.0f;
  return color;
}

// Vertices written into the stream between the start and the end of a primitive: three floats each, or a normal of
// three floats before each position.
inline constexpr Opcode kPositionRun{0x2D};
inline constexpr Opcode kNormalPositionRun{0x2B};

// The material of each face, in the order of the material record's colours.
struct FaceMaterialRegisters {
  Register emission;  // Three floats.
  Register ambient;   // Three floats, or four followed by the diffuse four.
  Register diffuse;   // Four floats.
  Register specular;  // Three floats.
  Register shininess;
};
inline constexpr std::array<FaceMaterialRegisters, 2> kMaterialRegisters{{
    {kFrontEmission, kFrontAmbient, kFrontDiffuse, kFrontSpecular, kFrontShininess},
    {kBackEmission, kBackAmbient, kBackDiffuse, kBackSpecular, kBackShininess},
}};

// The scalar constants of the lighting engine that hold the specular cut-off, one for each light.
inline constexpr uint32_t kSpecularCutoffSlot = 0x10020;

}  // namespace zrv::gl::g2
