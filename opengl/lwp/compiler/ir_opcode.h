// The opcodes of the compiler's intermediate form and the register files its operands name, with the one table of
// names that the listings print: the opcodes, then the file letters, then the component letters.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zrv::gl {

// clang-format off
#define ZRV_IR_OPCODES(X)                                                                                              \
  X(OP_UNKNOWN) X(GPR) X(PRG) X(VER) X(DEF)                                                                            \
  /* control flow */                                                                                                   \
  X(NOP_CF) X(EXEC) X(EXEC_END) X(CEXEC) X(CEXEC_END) X(CEXECP) X(CEXECP_END) X(LOOP) X(LOOP_END) X(CCALL) X(RET)      \
  X(CJMP) X(ALLOC)                                                                                                     \
  /* vector ALU */                                                                                                     \
  X(ADD_V) X(MUL_V) X(MULADD_V) X(FLOOR_V) X(FRACT_V) X(MAX_V) X(MAX4_V) X(MIN_V) X(TRUNC_V) X(CUBE_V) X(DOT3_V)       \
  X(DOT4_V) X(DOT2ADD_V) X(DST_V) X(MASKE_V) X(MASKGT_V) X(MASKGE_V) X(MASKNE_V) X(CNDE_V) X(CNDGE_V) X(CNDGT_V)       \
  X(SETE_V) X(SETGT_V) X(SETGE_V) X(SETNE_V) X(MOVA_V) X(PRED_SETE_PUSH_V) X(PRED_SETNE_PUSH_V) X(PRED_SETGT_PUSH_V)   \
  X(PRED_SETGE_PUSH_V) X(EXPORT_V) X(MOV_V) X(NOP_V)                                                                   \
  /* scalar ALU */                                                                                                     \
  X(ADD) X(SUB) X(MUL) X(EXP) X(FLOOR) X(FRACT) X(LOG) X(MAX) X(MIN) X(RECIP) X(RECIP_FF) X(RECIPSQRT)                 \
  X(RECIPSQRT_FF) X(SQRT) X(TRUNC) X(MASKE) X(MASKGT) X(MASKGE) X(MASKNE) X(MASKONE) X(PRED_SETE) X(PRED_SETNE)        \
  X(PRED_SETGT) X(PRED_SETGE) X(PRED_SET_INV) X(PRED_SET_POP) X(PRED_SET_CLR) X(PRED_SET_RST) X(SETE) X(SETGT)         \
  X(SETGE) X(SETNE) X(ADD_PREV) X(MUL_PREV) X(MUL_PREV2) X(SUB_PREV) X(LDB) X(MOVA) X(MOVA_FLOOR) X(EXPORT) X(MOV)     \
  X(NOP)                                                                                                               \
  /* fetch */                                                                                                          \
  X(FETCHVERTEX) X(FETCHTEXTUREMAP) X(FETCH3DNOISEMAP) X(FETCHSHADOWMAP) X(FETCHMULTISAMPLE)                           \
  X(GETBORDERCOLORFRACTION) X(GETCOMPTEXLOD) X(GETGRADIENTS) X(GETWEIGHTS) X(SETTEXLOD) X(GETWEIGHTSH)                 \
  X(GETWEIGHTSV) X(SETFILTER4WEIGHTS)                                                                                  \
  /* pseudo */                                                                                                         \
  X(LAST_OP) X(LOAD_CONST) X(LOAD_TEMP) X(LOAD_STATE) X(LOAD_ZERO_ONE) X(LOAD_DEFAULT) X(LOAD_INTERP)                  \
  X(VERTEX_LFETCH) X(PIXEL_LFETCH) X(MERGE) X(PROJECTION) X(HEADER) X(ENTRY) X(EXIT) X(PROLOG) X(EPILOG) X(IR_CMP)     \
  X(PHI)
// clang-format on

#define ZRV_IR_ENUM(name) name,
// The name table expands the same list, so an opcode's value is also the index of its name. An
// opcode inserted in the middle shifts the value of each one after it.
enum IrOpcode : uint32_t { ZRV_IR_OPCODES(ZRV_IR_ENUM) };
#undef ZRV_IR_ENUM

// Holds only while PHI is the last entry of the list; an opcode added after it would not be
// counted.
inline constexpr uint32_t kIrOpcodeCount = PHI + 1;
// Pins the ends of the ranges that the tests below compare against. An opcode added to the list
// stops the build here until these numbers, and the ranges with them, have been looked at again.
static_assert(kIrOpcodeCount == 124 && ADD_V == 18 && NOP_V == 50 && ADD == 51 && NOP == 92 && FETCHVERTEX == 93 &&
              SETFILTER4WEIGHTS == 105 && LOAD_ZERO_ONE == 110);

// Covers 18 to 50, which takes in EXPORT_V, MOV_V and NOP_V. Control flow lies below the range;
// scalar, fetch and pseudo opcodes lie above it.
inline constexpr bool IsVectorOpcode(uint32_t op) { return op >= ADD_V && op <= NOP_V; }
// Covers 51 to 92 and begins right after the vector range, so no opcode is in both. Fetch and
// pseudo opcodes are in neither.
inline constexpr bool IsScalarOpcode(uint32_t op) { return op >= ADD && op <= NOP; }

// Register files; the letters follow the opcodes in the name table.
enum IrFile : uint32_t {
  // The order must match the file letters in kIrNames, since FileLetter indexes by value. R is 0,
  // the value a zeroed file field would name.
  kFileR,
  kFileC,
  kFileB,
  kFileI,
  kFileEI,
  kFileEP,
  kFileES,
  kFileEF,
  kFileEZ,
  kFileEC,
  kFileEM,
  kFileF,
  kFileK,
  kFileA,
  kFileINT,
  kFileTEX,
  kFileCL0,
  kFileCL1,
  kFileFOG,
  kFileSNT,
  kFileV,
  kFilePVI,
  kFilePSC,
  // Has to stay last, because kIrFileCount is derived from it: 23 + 1 gives 24 files.
  kFileNone,
};
inline constexpr uint32_t kIrFileCount = kFileNone + 1;

// Folds the files that share one export or interpolator kind, as the encoders number them.
inline constexpr IrFile CanonicalFile(IrFile file) {
  // INT, TEX and SNT all become EI, FOG becomes EF, and CL0 and CL1 become EC. A file outside
  // these groups, such as R or EP, comes back unchanged, and folding twice gives the same result
  // as folding once.
  switch (file) {
    case kFileEI:
    case kFileINT:
    case kFileTEX:
    case kFileSNT: return kFileEI;
    case kFileEF:
    case kFileFOG: return kFileEF;
    case kFileEC:
    case kFileCL0:
    case kFileCL1: return kFileEC;
    default: return file;
  }
}

#define ZRV_IR_NAME(name) #name,
// The size is 124 opcodes + 24 files + 8 component names = 156. File letters start at index 124,
// so K, file 12, is at 136, and the component names start at 148 with x and end at 155 with 1. Too
// many strings fail to compile, but a missing one only shifts the later names and leaves an empty
// view at the end.
inline constexpr std::array<std::string_view, kIrOpcodeCount + kIrFileCount + 8> kIrNames{
    ZRV_IR_OPCODES(ZRV_IR_NAME)  //
    "R",
    "C",
    "B",
    "I",
    "EI",
    "EP",
    "ES",
    "EF",
    "EZ",
    "EC",
    "EM",
    "F",
    "K",
    "A",
    "INT",
    "TEX",
    "CL0",  //
    "CL1",
    "FOG",
    "SNT",
    "V",
    "PVI",
    "PSC",
    "",  //
    "x",
    "y",
    "z",
    "w",
    "xyzw",
    "_",
    "0",
    "1"};
#undef ZRV_IR_NAME

// A value past the last opcode gives an empty view instead of reading into the file letters.
inline constexpr std::string_view OpcodeName(uint32_t op) { return op < kIrOpcodeCount ? kIrNames[op] : ""; }
// There is no range check here: the file must be at most kFileNone, as 24 would already give the
// component name x.
inline constexpr std::string_view FileLetter(IrFile file) { return kIrNames[kIrOpcodeCount + file]; }

}  // namespace zrv::gl
