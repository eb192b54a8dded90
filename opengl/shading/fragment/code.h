// A fragment program as the parser leaves it and as the hardware layers translate it.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "opengl/base/allocation.h"
#include "opengl/base/vector.h"
#include "opengl/state/fragment_program_slots.h"

namespace zrv::gl {

// The saturating forms follow FP_OP_XPD in the same order, without one for KIL.
enum FpOpcode : uint32_t {
  FP_OP_ABS,
  FP_OP_ADD,
  FP_OP_CMP,
  FP_OP_COS,
  FP_OP_DP3,
  FP_OP_DP4,
  FP_OP_DPH,
  FP_OP_DST,
  FP_OP_EX2,
  FP_OP_FLR,
  FP_OP_FRC,
  FP_OP_KIL,
  FP_OP_LG2,
  FP_OP_LIT,
  FP_OP_LRP,
  FP_OP_MAD,
  FP_OP_MAX,
  FP_OP_MIN,
  FP_OP_MOV,
  FP_OP_MUL,
  FP_OP_POW,
  FP_OP_RCP,
  FP_OP_RSQ,
  FP_OP_SCS,
  FP_OP_SGE,
  FP_OP_SIN,
  FP_OP_SLT,
  FP_OP_SUB,
  FP_OP_SWZ,
  FP_OP_TEX,
  FP_OP_TXB,
  FP_OP_TXP,
  FP_OP_XPD,
  FP_OP_END = 65,
};
inline constexpr uint32_t FP_SAT_OFFSET = 33;

constexpr FpOpcode SaturatingForm(FpOpcode plain) {
  return static_cast<FpOpcode>(FP_SAT_OFFSET + plain - (plain > FP_OP_KIL ? 1 : 0));
}
constexpr bool Saturates(FpOpcode opcode) { return opcode >= FP_SAT_OFFSET && opcode != FP_OP_END; }
constexpr FpOpcode PlainForm(FpOpcode opcode) {
  if (!Saturates(opcode)) return opcode;
  const uint32_t rank = opcode - FP_SAT_OFFSET;
  return static_cast<FpOpcode>(rank < FP_OP_KIL ? rank : rank + 1);
}
constexpr bool SamplesTexture(FpOpcode opcode) {
  return PlainForm(opcode) >= FP_OP_TEX && PlainForm(opcode) <= FP_OP_TXP;
}
static_assert(SaturatingForm(FP_OP_XPD) + 1 == FP_OP_END);
// The instructions that work out one value and replicate it into every component they write.
constexpr bool ReplicatesScalar(FpOpcode plain) {
  switch (plain) {
    case FP_OP_COS:
    case FP_OP_DP3:
    case FP_OP_DP4:
    case FP_OP_DPH:
    case FP_OP_EX2:
    case FP_OP_LG2:
    case FP_OP_POW:
    case FP_OP_RCP:
    case FP_OP_RSQ:
    case FP_OP_SIN: return true;
    default: return false;
  }
}
// How many source operands an instruction of this plain opcode reads.
constexpr uint32_t FpSourceCount(FpOpcode plain) {
  switch (plain) {
    case FP_OP_CMP:
    case FP_OP_LRP:
    case FP_OP_MAD: return 3;
    case FP_OP_ADD:
    case FP_OP_DP3:
    case FP_OP_DP4:
    case FP_OP_DPH:
    case FP_OP_DST:
    case FP_OP_MAX:
    case FP_OP_MIN:
    case FP_OP_MUL:
    case FP_OP_POW:
    case FP_OP_SGE:
    case FP_OP_SLT:
    case FP_OP_SUB:
    case FP_OP_XPD: return 2;
    default: return 1;
  }
}

enum FpRegisterKind : int32_t { FP_REG_TEMP, FP_REG_ATTRIB, FP_REG_PARAM, FP_REG_RESULT, FP_REG_NONE };
enum FpResultSlot : int32_t { kFpColorResult, kFpDepthResult };

// Each matrix has four items, one for each row.
enum FpItem : int32_t {
  FP_ITEM_COLOR = 1,
  FP_ITEM_TEXCOORD,
  FP_ITEM_FOGCOORD,
  FP_ITEM_POSITION,
  FP_ITEM_MATERIAL_AMBIENT,
  FP_ITEM_MATERIAL_DIFFUSE,
  FP_ITEM_MATERIAL_SPECULAR,
  FP_ITEM_MATERIAL_EMISSION,
  FP_ITEM_MATERIAL_SHININESS,
  FP_ITEM_LIGHT_AMBIENT,
  FP_ITEM_LIGHT_DIFFUSE,
  FP_ITEM_LIGHT_SPECULAR,
  FP_ITEM_LIGHT_POSITION,
  FP_ITEM_LIGHT_ATTENUATION,
  FP_ITEM_LIGHT_SPOT_DIRECTION,
  FP_ITEM_LIGHT_HALF,
  FP_ITEM_LIGHTMODEL_AMBIENT,
  FP_ITEM_LIGHTMODEL_SCENECOLOR,
  FP_ITEM_LIGHTPROD_AMBIENT,
  FP_ITEM_LIGHTPROD_DIFFUSE,
  FP_ITEM_LIGHTPROD_SPECULAR,
  FP_ITEM_FOG_COLOR,
  FP_ITEM_FOG_PARAMS,
  FP_ITEM_DEPTH_RANGE,
  FP_ITEM_TEXENV_COLOR,
  FP_ITEM_MODELVIEW_ROW0 = 26,
  FP_ITEM_PROJECTION_ROW0 = 30,
  FP_ITEM_MVP_ROW0 = 34,
  FP_ITEM_TEXTURE_ROW0 = 38,
  FP_ITEM_PALETTE_ROW0 = 42,  // never produced
  FP_ITEM_PROGRAM_ROW0 = 46,
  FP_ITEM_ENV = 50,
  FP_ITEM_LOCAL,
  FP_ITEM_CONSTANT,
  FP_ITEM_RESULT,
  FP_ITEM_NONE,
};

// Bits of the modifier of a matrix row.
inline constexpr int32_t kFpMatrixInverse = 1;
inline constexpr int32_t kFpMatrixTranspose = 2;

struct FragmentProgramBinding {
  FpRegisterKind kind = FP_REG_NONE;
  int32_t slot = 0;  // the position in its table, a temporary's number, or an FpResultSlot
  FpItem item = FP_ITEM_NONE;
  int32_t index = 0;     // of the colour, face, light, unit, matrix, parameter, constant or draw buffer
  int32_t modifier = 0;  // the face of a light product, or the modifier of a matrix row
};

// 0 to 3 are the components; the others occur in SWZ only.
using FpSwizzle = std::array<uint32_t, 4>;
enum FpSelector : uint32_t { kFpSelectZero = 4, kFpSelectOne, kFpSelectNegatedX, kFpSelectMinusOne = 10 };

enum class FpTarget : uint32_t { kNone, k1D, k2D, k3D, kCube, kRectangle };

struct FragmentProgramOperand {
  FpRegisterKind kind = FP_REG_TEMP;
  int32_t index = 0;
  FpSwizzle swizzle{};
  bool negate = false;
  uint32_t extra = 0;  // of a texture instruction: the unit in source 1 and the FpTarget in source 2
};

struct FragmentProgramInstruction {
  FpOpcode opcode = FP_OP_END;
  FpRegisterKind destinationKind = FP_REG_TEMP;
  int32_t destinationIndex = 0;
  uint32_t writeMask = 0;  // x in bit 0
  std::array<FragmentProgramOperand, 3> sources{};

  uint32_t TextureUnit() const { return sources[1].extra; }
  FpTarget TextureTarget() const { return static_cast<FpTarget>(sources[2].extra); }
};

// What the rest of the pipeline has to know about a program.
struct FragmentProgramUsage {
  bool readsSecondaryColor = false;
  bool usesFog = false;  // a fog option, or the fog coordinate
  bool readsPosition = false;
  bool containsKil = false;
  bool writesDepth = false;
  uint32_t texCoordMask = 0;
  uint32_t textureUnitMask = 0;
  uint32_t colorOutputMask = 0;  // a bit n for each result.color[n] that an instruction writes
  std::array<FpTarget, kFpTextureUnitSlots> unitTargets{};
};

struct ParsedFragmentProgram {
  FragmentProgramUsage usage;
  GLenum fogMode = 0;  // of the fog option, if there is one
  bool valid = false;
  bool isIlText = false;  // not parsed: the layer assembles `text` itself
  std::string_view text;  // belongs to the program's table entry

  OwnedArray<std::byte> block;                         // holds the four tables
  std::span<FragmentProgramInstruction> instructions;  // followed by one with FP_OP_END
  std::span<FragmentProgramBinding> attributes;
  std::span<FragmentProgramBinding> parameters;
  std::span<Vec4> constants;

  int32_t aluInstructionCount = 0;
  int32_t textureInstructionCount = 0;
  int32_t indirectionCount = 0;
  int32_t temporaryCount = 0;
  std::array<uint8_t, kFpInstructionSlots> colorOutputs{};  // by instruction: n where it writes result.color[n]
};

}  // namespace zrv::gl
