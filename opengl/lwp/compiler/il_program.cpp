/*
 * Decodes parts of IL operands and builds the table that says what each opcode carries and how it
 * is translated. BuildOpcodeInfo starts from default rows and lays four short lists over them by
 * opcode number; an opcode in none of them keeps no operands and expansion by script. The modifier
 * lowering relies on the operand methods here: Redirect points an operand at a compiler temporary,
 * and IlRegisterFile says which file a register belongs to.
 */
#include "opengl/lwp/compiler/il_program.h"

#include <initializer_list>

#include "opengl/lwp/compiler/il_expansion.h"

namespace zrv::gl {

float IlOperand::Scale() const {
  // The factors are exact powers of two, so LowerDestinationModifiers can compare the result with
  // 1.0f directly.
  static constexpr std::array<float, 7> kFactor{1.0f, 2.0f, 4.0f, 8.0f, 0.5f, 0.25f, 0.125f};
  const uint32_t code = HasModifier() ? uint32_t(IlResultScaleField::Get(modifier)) : 0;
  return code < kFactor.size() ? kFactor[code] : 1.0f;
}

uint32_t IlOperand::DivideComponent() const {
  const uint32_t code = HasModifier() ? IlDivideField::Get(modifier) : 0;
  // The code doubles as the component index that LowerDivide puts in its selects, so anything
  // outside y to w must become 0, which means no divide.
  return code >= kIlDivideY && code <= kIlDivideW ? code : 0;
}

void IlOperand::Redirect(IlRegisterType type, int32_t number) {
  // Temporaries have negative numbers: the mask keeps the sign bits out of the neighbouring
  // fields, and RegisterNumber restores the sign through int16_t. The modifier word is untouched,
  // so flags still set there apply to the new register.
  token = IlRegisterTypeField::With(IlRegisterNumber::With(token, uint32_t(number) & IlRegisterNumber::kMax), type);
}

// Callers must check for kFileNone; the modifier lowering reports it as failure.
IrFile IlRegisterFile(uint32_t type) {
  switch (type) {
    case kIlConstantBool: return kFileB;
    case kIlConstant: return kFileC;
    case kIlConstantInt: return kFileI;
    case kIlAddress: return kFileA;
    case kIlTemporary: return kFileR;
    case kIlInput: return kFileV;
    case kIlPointSize: return kFileES;
    case kIlPosition: return kFileEP;
    case kIlInterpolant: return kFileINT;
    case kIlSmoothInterpolant: return kFileSNT;
    case kIlFog: return kFileFOG;
    case kIlTexCoord: return kFileTEX;
    case kIlPixelColor: return kFileEC;
    case kIlPixelDepth: return kFileEZ;
    case kIlColor0: return kFileCL0;
    case kIlColor1: return kFileCL1;
    default: return kFileNone;
  }
}

const std::array<std::string_view, 23> kIlRegisterTypeNames{
    "IL_REGTYPE_CONST_BOOL", "IL_REGTYPE_CONST_FLOAT", "IL_REGTYPE_CONST_INT", "IL_REGTYPE_ADDR",
    "IL_REGTYPE_TEMP",       "IL_REGTYPE_VERTEX",      "IL_REGTYPE_SPRITE",    "IL_REGTYPE_EDGEFLAG",
    "IL_REGTYPE_POS",        "IL_REGTYPE_INTERP",      "IL_REGTYPE_SINTERP",   "IL_REGTYPE_FOG",
    "IL_REGTYPE_TEXCOORD",   "IL_REGTYPE_PCOLOR",      "IL_REGTYPE_DEPTH",     "IL_REGTYPE_SPRITECOORD",
    "IL_REGTYPE_WINXY",      "IL_REGTYPE_WINXYZW",     "IL_REGTYPE_WINXYCTR",  "IL_REGTYPE_WINXYZWCTR",
    "IL_REGTYPE_PRICOLOR",   "IL_REGTYPE_SECCOLOR",    "IL_REGTYPE_FACE",
};

namespace {

struct Signature {
  uint32_t destinations, sources;
  std::initializer_list<uint32_t> opcodes;
};

// Destinations and sources of every opcode; the opcodes not listed have neither.
constexpr std::array<Signature, 6> kSignatures{{
    {0, 1, {9, 47, 48, 55}},
    {0, 2, {7, 15, 44, 45}},
    {1, 0, {18, 20, 21}},
    {1, 1, {1,  2,  4,  5,  11, 16, 22, 29, 30, 36, 37, 38, 40, 41, 49, 50, 51, 52, 53,
            54, 62, 63, 65, 67, 68, 71, 74, 75, 77, 78, 79, 80, 84, 85, 86, 87, 88}},
    {1, 2, {3, 17, 23, 24, 26, 27, 28, 58, 59, 60, 61, 64, 69, 72, 76, 81, 82}},
    {1, 3, {10, 12, 25, 39, 56, 57}},
}};

struct Direct {
  uint32_t opcode, irOpcode;
};
constexpr std::array<Direct, 20> kDirect{{
    {3, ADD_V},  {26, DOT3_V},   {27, DOT4_V},    {37, EXP},   {40, FLOOR_V}, {41, FRACT_V},     {52, GETCOMPTEXLOD},
    {53, LOG},   {57, MULADD_V}, {58, MAX_V},     {59, MIN_V}, {62, MOV_V},   {64, MUL_V},       {65, FETCH3DNOISEMAP},
    {66, NOP_V}, {71, RECIP},    {75, RECIPSQRT}, {80, SQRT},  {87, TRUNC_V}, {88, FETCHVERTEX},
}};

struct Handling {
  IlTranslation translation;
  std::initializer_list<uint32_t> opcodes;
};
// Row 0 also serves opcode fields past the end of the table, which IlOpcodeOf maps to 0, so it has
// to stay skipped.
constexpr std::array<Handling, 4> kHandling{{
    {IlTranslation::kIgnored, {70}},
    {IlTranslation::kDeclaration, {18, 19, 20, 21}},
    {IlTranslation::kSkipped, {0, 13}},
    {IlTranslation::kStructure, {8, 32, 35, 42, 73}},
}};

struct Extra {
  uint32_t count;
  std::initializer_list<uint32_t> opcodes;
};
constexpr std::array<Extra, 3> kExtra{{{1, {8, 9, 13, 14, 15, 46, 47, 49, 70, 80}}, {2, {88}}, {4, {21}}}};

std::array<IlOpcodeInfo, kIlOpcodeCount> BuildOpcodeInfo() {
  std::array<IlOpcodeInfo, kIlOpcodeCount> table{};
  for (uint32_t opcode = 0; opcode < kIlOpcodeCount; ++opcode) table[opcode].opcode = opcode;
  for (const Signature& row : kSignatures) {
    // The opcode indexes the table unchecked, so listed numbers must stay below kIlOpcodeCount.
    for (uint32_t opcode : row.opcodes) {
      table[opcode].destinations = row.destinations;
      table[opcode].sources = row.sources;
    }
  }
  for (const Extra& row : kExtra) {
    for (uint32_t opcode : row.opcodes) table[opcode].extra = row.count;
  }
  for (const Handling& row : kHandling) {
    for (uint32_t opcode : row.opcodes) table[opcode].translation = row.translation;
  }
  // Opcode 3, for example, has one destination and two sources from its signature and becomes a
  // single ADD_V here.
  for (const Direct& row : kDirect) {
    table[row.opcode].translation = IlTranslation::kDirect;
    table[row.opcode].irOpcode = row.irOpcode;
    table[row.opcode].factory = &CreateInstruction;
  }
  // Must run last: kExpanded is the default, so the rows that need a script are known only once
  // the other lists are applied. Opcode 10, with three sources and no handling or direct row, is
  // one of them.
  for (IlOpcodeInfo& row : table) {
    if (row.translation == IlTranslation::kExpanded) row.script = IlExpansionScript(row.opcode);
  }
  return table;
}

}  // namespace

// Filled at program start by a call that is not constexpr, so static initializers in other source
// files must not read it: their order relative to this one is not fixed.
const std::array<IlOpcodeInfo, kIlOpcodeCount> kIlOpcodeInfo = BuildOpcodeInfo();

}  // namespace zrv::gl
