// The IL fragment shaders that the third generation compiles: their opcodes as this generation numbers them, the
// controls of the comparing opcodes and the result codes of the compile. The selectors and the layout of the operand
// and modifier tokens are those of the common IL token format.
#pragma once

#include <cstdint>

#include "common/bit_field.h"
#include "opengl/il/tokens.h"

namespace zrv::gl {

// Opcode numbers that the common format gives other names keep this generation's names in their own namespace.
namespace g3il {

enum IlFsOpcode : uint32_t {
  IL_ABS = 1,
  IL_ADD = 3,
  IL_CLAMP = 10,
  IL_CEIL = 11,
  IL_CMP = 12,
  IL_COMMENT = 13,
  IL_COS = 16,
  IL_CROSS = 17,
  IL_DCL_REGISTER = 18,
  IL_DCL_SAMPLER = 19,
  IL_DEF_LITERAL = 21,
  IL_DIST = 23,
  IL_DIV = 24,
  IL_DP2ADD = 25,
  IL_DP3 = 26,
  IL_DP4 = 27,
  IL_DST = 28,
  IL_END = 32,
  IL_EXP = 36,
  IL_EX2 = 37,
  IL_EX2_ALT = 38,
  IL_FACEFORWARD = 39,
  IL_FLR = 40,
  IL_FRC = 41,
  IL_KIL = 48,
  IL_LEN = 49,
  IL_LIT = 50,
  IL_LN = 51,
  IL_LG2 = 53,
  IL_LG2_ALT = 54,
  IL_LRP = 56,
  IL_MAD = 57,
  IL_MAX = 58,
  IL_MIN = 59,
  IL_MOD = 61,
  IL_MOV = 62,
  IL_MUL = 64,
  IL_NOP = 66,
  IL_NRM = 67,
  IL_REDUCE_PI = 68,
  IL_POW = 69,
  IL_DATA_BLOCK = 70,
  IL_RCP = 71,
  IL_REFLECT = 72,
  IL_RND = 74,
  IL_RSQ = 75,
  IL_SET = 76,
  IL_SGN = 77,
  IL_SIN = 78,
  IL_SINCOS = 79,
  IL_SQRT = 80,
  IL_SUB = 81,
  IL_TAN = 82,
  IL_TEX = 84,
  IL_TXB = 85,
  IL_TRUNC = 87,
};

// Register types of the operands.
enum IlFsRegisterType : uint32_t {
  IL_REG_CONSTANT = 1,
  IL_REG_TEMP = 4,
  IL_REG_INPUT_A = 9,
  IL_REG_INPUT_B = 10,
  IL_REG_FOG = 11,
  IL_REG_TEXCOORD = 12,
  IL_REG_COLOR_OUT = 13,
  IL_REG_DEPTH_OUT = 14,
  IL_REG_POSITION = 18,
  IL_REG_POSITION_ALT = 19,
  IL_REG_PRIMARY_COLOR = 20,
  IL_REG_SECONDARY_COLOR = 21,
  kIlNoRegister = 23,  // the type of an operand that the instruction does not have
};

// The relation of IL_CMP and IL_SET, and the value that IL_CMP compares with.
enum IlRelation : uint32_t {
  kIlNotEqual,
  kIlEqual,
  kIlGreaterEqual,
  kIlGreater,
  kIlLessEqual,
  kIlLess,
};
using IlRelationField = BitField<18, 16, IlRelation>;
enum IlCompareValue : uint32_t {
  kIlCompareZero,
  kIlCompareHalf,
  kIlCompareOne,
  kIlCompareMinusHalf,
  kIlCompareMinusOne
};
using IlCompareValueField = BitField<24, 22, IlCompareValue>;
// Of a sample's or a kill's opcode token: the texture unit, one of the sixteen.
using IlSampleUnitField = BitField<19, 16>;

}  // namespace g3il

// Result codes of an IL compile.
enum IlResult : uint32_t { kIlSuccess, kIlInvalidStream, kIlNotSupported, kIlResourcesExceeded };

inline constexpr uint32_t kIlConstants = 32;
inline constexpr uint32_t kIlTemporaries = 19;
inline constexpr uint32_t kIlInputs = 8;  // of each interpolated input type
inline constexpr uint32_t kIlSamplers = 16;

}  // namespace zrv::gl
