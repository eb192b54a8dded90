// The intermediate-language token format in which every fourth-generation program reaches the LWP library. Plain
// words only: the growable arrays that writers append to belong to their owners.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "common/bit_field.h"

namespace zrv::gl {

// Word 0 of every stream, then the version word, the instructions, and END.
inline constexpr uint32_t kIlStreamMark = 1;
inline constexpr uint32_t kIlEnd = 32;

enum IlShaderKind : uint32_t { kIlVertexShader, kIlPixelShader };
using IlMinorVersion = BitField<7, 0>;
using IlMajorVersion = BitField<15, 8>;
using IlShaderKindField = BitField<23, 16, IlShaderKind>;
inline constexpr uint32_t kIlGeneratedVertexVersion = 0x00000101;  // vertex 1.1
inline constexpr uint32_t kIlBuiltInVertexVersion = 0x00000001;    // vertex 0.1
inline constexpr uint32_t kIlPixelVersion = 0x00010001;            // pixel 0.1

enum IlOpcode : uint32_t {
  IL_ABS = 1,
  IL_ADD = 3,
  IL_CALL = 8,
  IL_CALL_IF = 9,
  IL_CLAMP = 10,
  IL_COMPARE = 12,  // a family, by its control field
  IL_COMMENT = 13,
  IL_COS = 16,
  IL_CROSS = 17,
  IL_DCLI = 18,
  IL_DCLT = 19,
  IL_DCLV = 20,
  IL_DEF = 21,
  IL_DP2ADD = 25,
  IL_DP3 = 26,
  IL_DP4 = 27,
  IL_DST = 28,
  IL_ELSE = 31,  // closes the then part and opens the else part
  IL_END = kIlEnd,
  IL_FINAL = 35,
  IL_EXPE = 36,
  IL_EXP = 37,
  IL_EXPP = 38,
  IL_FLOOR = 40,
  IL_FRC = 41,
  IL_LABEL = 42,
  IL_IF = 44,
  IL_IF_NOT = 45,
  IL_JUMP = 46,
  IL_JUMP_IF = 47,
  IL_KILL = 48,
  IL_LIT = 50,
  IL_LOG = 53,
  IL_LOGP = 54,
  IL_LOOP = 55,
  IL_LRP = 56,
  IL_MAD = 57,
  IL_MAX = 58,
  IL_MIN = 59,
  IL_MATRIX = 60,  // a family, by its control field
  IL_MOV = 62,
  IL_MUL = 64,
  IL_NOP = 66,
  IL_POW = 69,
  IL_DATA = 70,
  IL_RCP = 71,
  IL_RET = 73,
  IL_ROUND = 74,
  IL_RSQ = 75,
  IL_SET = 76,  // a family, by its control field
  IL_SIN = 78,
  IL_SCS = 79,
  IL_SUB = 81,
  IL_TARGET = 83,
  IL_TEX = 84,
  IL_TEXB = 85,
};
inline constexpr uint32_t kIlOpcodeCount = 89;  // a larger opcode field reads as opcode 0

// The control field of the family opcodes.
enum IlCompare : uint32_t { kIlCmpEq0 = 1, kIlCmpGe0 = 2, kIlCmpLt0 = 5, kIlCndHalf = 19 };
enum IlMatrixShape : uint32_t { kIlM4x4, kIlM4x3, kIlM3x4, kIlM3x3, kIlM3x2 };
enum IlSetCondition : uint32_t { kIlSetGe = 2, kIlSetLt = 5 };

// The opcode word. A declaration's control field is its usage number; a sample's is its texture unit.
using IlOpcodeField = BitField<15, 0, IlOpcode>;
using IlControl = BitField<27, 16>;
using IlDcltKind = BitField<19, 16>;
using IlDcltUnit = BitField<27, 20>;
// The texture kinds that a DCLT declares; what kind 5 is, only the blits that copy a drawable say.
enum IlTextureKind : uint32_t {
  kIlTextureOther,
  kIlTexture1D,
  kIlTexture2D,
  kIlTexture3D,
  kIlTextureCube,
  kIlTextureKind5
};
// Bits 0-15 of the word behind a call, label, jump or jump target, and of the length word of a comment or data block.
using IlLabelId = BitField<15, 0>;
using IlBlockLength = BitField<15, 0>;
constexpr uint32_t IlOpcodeWord(IlOpcode opcode, uint32_t control = 0) {
  return IlOpcodeField::Encode(opcode) | IlControl::Encode(control);
}

enum IlRegisterType : uint32_t {
  kIlConstantBool = 0,
  kIlConstant = 1,
  kIlConstantInt = 2,
  kIlAddress = 3,
  kIlTemporary = 4,
  kIlInput = 5,
  kIlPointSize = 6,
  kIlEdgeFlag = 7,
  kIlPosition = 8,
  kIlInterpolant = 9,
  kIlSmoothInterpolant = 10,
  kIlFog = 11,       // also the fog-coordinate input of a pixel program
  kIlTexCoord = 12,  // an output of a vertex program, an input of a pixel program
  kIlPixelColor = 13,
  kIlPixelDepth = 14,
  kIlSpriteCoord = 15,
  kIlWindowXy = 16,
  kIlWindowXyzw = 17,
  kIlWindowXyCentre = 18,
  kIlWindowXyzwCentre = 19,
  kIlColor0 = 20,  // also the primary colour input of a pixel program
  kIlColor1 = 21,
  kIlFace = 22,
};

// The register word of an operand.
using IlRegisterNumber = BitField<15, 0>;
using IlRegisterTypeField = BitField<21, 16, IlRegisterType>;
using IlHasModifier = Bit<22>;
using IlHasRelative = Bit<23>;
constexpr uint32_t IlRegisterWord(IlRegisterType type, uint32_t number) {
  return IlRegisterTypeField::Encode(type) | IlRegisterNumber::Encode(number);
}

// The destination modifier word: two bits for each component from x, then the clamp and the result scale.
enum IlWrite : uint32_t { kIlSkip, kIlWrite };
inline constexpr uint32_t kIlComponentWriteBits = 2;
constexpr uint32_t IlWriteField(uint32_t component) { return uint32_t{kIlWrite} << kIlComponentWriteBits * component; }
constexpr uint32_t IlWriteControl(uint32_t modifier, uint32_t component) {
  return modifier >> kIlComponentWriteBits * component & 0b11;
}
inline constexpr uint32_t kIlWriteAll = 0x55;
using IlWriteMaskByte = BitField<7, 0>;
using IlClamp = Bit<8>;
enum IlResultScale : uint32_t { kIlScaleNone, kIlTimes2, kIlTimes4, kIlTimes8, kIlHalf, kIlQuarter, kIlEighth };
using IlResultScaleField = BitField<11, 9, IlResultScale>;

// Write flags with x in the lowest bit, as a modifier word.
constexpr uint32_t IlWriteModifier(uint32_t mask) {
  uint32_t modifier = 0;
  for (uint32_t component = 0; component < 4; ++component) {
    if (mask >> component & 1) modifier |= IlWriteField(component);
  }
  return modifier;
}

// The source modifier word: four bits for each component from x, a selector and its negation, then the modifiers.
// Selectors 6 and 7 read y and x again.
enum IlSelector : uint32_t {
  kIlSelectX,
  kIlSelectY,
  kIlSelectZ,
  kIlSelectW,
  kIlSelectZero,
  kIlSelectOne,
  kIlSelectYAgain,
  kIlSelectXAgain
};
inline constexpr uint32_t kIlSelectorBits = 4;
inline constexpr uint32_t kIlNegateBit = 0b1000;
inline constexpr uint32_t kIlSelectorMask = 0b0111;
constexpr uint32_t IlComponentField(uint32_t modifier, uint32_t component) {
  return modifier >> kIlSelectorBits * component & 0b1111;
}
constexpr uint32_t IlWithComponentField(uint32_t modifier, uint32_t component, uint32_t field) {
  const uint32_t shift = kIlSelectorBits * component;
  return (modifier & ~(0b1111u << shift)) | (field & 0b1111) << shift;
}
constexpr uint32_t IlSwizzleWord(IlSelector x, IlSelector y, IlSelector z, IlSelector w) {
  return uint32_t{x} | uint32_t{y} << kIlSelectorBits | uint32_t{z} << 2 * kIlSelectorBits |
         uint32_t{w} << 3 * kIlSelectorBits;
}
constexpr uint32_t IlReplicated(IlSelector selector) { return IlSwizzleWord(selector, selector, selector, selector); }
inline constexpr uint32_t kIlIdentitySwizzle = 0x00003210;
inline constexpr uint32_t kIlNegateAll = 0x00008888;
using IlSwizzle = BitField<15, 0>;
using IlInvert = Bit<16>;
using IlBias = Bit<17>;
using IlTimes2 = Bit<18>;
using IlSign = Bit<19>;
using IlAbsolute = Bit<20>;
enum IlDivide : uint32_t { kIlDivideNone, kIlDivideY, kIlDivideZ, kIlDivideW };
using IlDivideField = BitField<23, 21>;

// The relative-address word of a source.
using IlRelativeRegister = BitField<15, 0>;
using IlRelativeLoop = Bit<16>;
using IlRelativeComponent = BitField<18, 17>;

// The declaration of vertex input `number`, with that number as its usage.
constexpr std::array<uint32_t, 2> IlInputDeclaration(uint32_t number) {
  return {IlOpcodeWord(IL_DCLV, number), IlRegisterWord(kIlInput, number)};
}

}  // namespace zrv::gl
