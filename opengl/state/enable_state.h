// The capabilities that glEnable and glDisable switch.
#pragma once

#include <array>
#include <cstdint>

#include "common/flags.h"
#include "opengl/base/limits.h"
#include "opengl/state/unit_enable.h"

namespace zrv::gl {

enum class Enable : uint32_t {
  kAlphaTest = 0x1,
  kBlend = 0x2,
  kIndexLogicOp = 0x4,
  kColorLogicOp = 0x8,
  kDither = 0x10,
  kLighting = 0x20,
  kColorMaterial = 0x40,
  kPointSmooth = 0x80,
  kPointSprite = 0x100,
  kLineSmooth = 0x200,
  kLineStipple = 0x400,
  kPolygonSmooth = 0x800,
  kPolygonStipple = 0x1000,
  kCullFace = 0x2000,
  kPolygonOffsetPoint = 0x4000,
  kPolygonOffsetLine = 0x8000,
  kPolygonOffsetFill = 0x10000,
  kMultisample = 0x20000,
  kSampleAlphaToCoverage = 0x40000,
  kSampleAlphaToOne = 0x80000,
  kSampleCoverage = 0x100000,
  kDepthTest = 0x200000,
  kFixedFog = 0x400000,  // GL_FOG is on and no fragment program replaces it
  kFog = 0x800000,
  kScissorTest = 0x1000000,
  kStencilTest = 0x2000000,
  kNormalize = 0x4000000,
  kAutoNormal = 0x8000000,
  kVertexBlend = 0x10000000,
  kColorSum = 0x20000000,
  kRescaleNormal = 0x40000000,
  kWeightSumUnity = 0x80000000,
};

enum class Enable2 : uint32_t {
  kPnTriangles = 0x1,
  kWeightArray = 0x2,
  kCombinerSecondaryColor = 0x4,  // a texture combiner reads the secondary colour
  kVertexShading = 0x8,           // kVertexProgram or kVertexShader
  kVertexProgram = 0x10,
  kVertexShader = 0x20,
  kFragmentShading = 0x80,         // kFragmentProgram or kFragmentShader
  kFragmentShaderInForce = 0x100,  // the fragment program in force, else the enabled shader, reads the secondary colour
  kFragmentShader = 0x200,
  kFragmentShaderValid = 0x400,
  kFragmentProgram = 0x800,
  kFragmentProgramSecondaryColor = 0x1000,  // the program reads the secondary colour
  kFragmentProgramFog = 0x2000,             // the program reads the fog coordinate
  kFragmentProgramPosition = 0x4000,        // the program reads the window position
  kFragmentProgramDepth = 0x8000,           // the program writes the depth
  kFragmentProgramKil = 0x10000,
  kVertexProgramPointSize = 0x20000,
  kVertexProgramTwoSide = 0x40000,
};

// The GL_ENABLE_BIT attribute group.
struct EnableState {
  Flags<Enable> EnableFlags{Enable::kDither, Enable::kMultisample};
  Flags<Enable2> EnableFlags2;

  // The coordinate words hold the generation bits and, while no fragment program is on, a mirror of the target bits.
  std::array<Flags<UnitEnable>, kTextureUnitSlots> TexCoordUnitEnables{};
  std::array<Flags<UnitEnable>, kTextureUnitSlots> TexImageUnitEnables{};

  uint32_t LightEnables = 0;
  uint32_t ClipPlaneEnables = 0;
  uint16_t Map1Enables = 0;     // bit = target - GL_MAP1_COLOR_4
  uint16_t Map2Enables = 0;     // bit = target - GL_MAP2_COLOR_4
  uint32_t VertexUnitMask = 1;  // the vertex units that take part in blending

  bool Has(Enable capability) const { return EnableFlags.Has(capability); }
  bool Has(Enable2 capability) const { return EnableFlags2.Has(capability); }
};

}  // namespace zrv::gl
