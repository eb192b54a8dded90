// The vertex engine's registers that take a vertex attribute or a material value written between vertices.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/layers/common/packets.h"
#include "opengl/layers/g2/registers.h"

namespace zrv::gl::g2 {

inline constexpr uint32_t kOpaqueAlphaByte = 0xFF000000;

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
