/*
 * Checks the operand types of a recorded instruction against tables of permitted signatures.
 * ProgCheckInstructionTypes looks up the rows for the opcode, turns each operand's data type into
 * a one-bit set and accepts the instruction if a single row admits the result and all three
 * sources. The tables are constant and nothing here changes the symbols.
 */
#include "opengl/shading/vshader/instruction.h"

#include <algorithm>

#include "opengl/shading/vshader/symbols.h"

namespace zrv::gl {
namespace {

// Sets of data types.
enum Types : uint8_t { kNone = 1, kS = 2, kV = 4, kM = 8, kSV = kS | kV, kAny = kNone | kSV | kM };

// One permitted combination, each member being the set of types allowed in that place. A source
// that must be absent is kNone, which is a bit of its own and not zero, so that an absent operand
// can be matched like the others.
struct Signature {
  Types result;
  std::array<Types, 3> sources;
};

constexpr Signature kIndex[] = {{kS, {kS, kS, kNone}}, {kV, {kS, kV, kNone}}, {kM, {kS, kM, kNone}}};
// Two rows tie the result to the sources: a vector result takes a scalar or a vector, but a scalar
// result takes only a scalar. One row of kSV to kSV would let a vector into a scalar.
constexpr Signature kUnary[] = {{kS, {kS, kNone, kNone}}, {kV, {kSV, kNone, kNone}}};
constexpr Signature kBinary[] = {{kS, {kS, kS, kNone}}, {kV, {kSV, kSV, kNone}}};
constexpr Signature kMultiplyAdd[] = {{kS, {kS, kS, kS}}, {kV, {kSV, kSV, kSV}}};
// Three scalars may go to either kind of result, but a vector as the value to clamp needs a vector
// result.
constexpr Signature kClamp[] = {{kSV, {kS, kS, kS}}, {kV, {kV, kSV, kSV}}};
constexpr Signature kDot[] = {{kSV, {kV, kV, kNone}}};
constexpr Signature kScalarUnary[] = {{kS, {kS, kNone, kNone}}};
constexpr Signature kScalarBinary[] = {{kS, {kS, kS, kNone}}};
constexpr Signature kVectorUnary[] = {{kV, {kV, kNone, kNone}}};
constexpr Signature kVectorBinary[] = {{kV, {kV, kV, kNone}}};
constexpr Signature kTransform[] = {{kV, {kM, kV, kNone}}};
// The second source carries a component or row number in its index, so its type says nothing and
// kAny lets it pass.
constexpr Signature kInsert[] = {{kV, {kS, kAny, kAny}}, {kM, {kV, kAny, kAny}}};
constexpr Signature kExtract[] = {{kS, {kV, kAny, kAny}}, {kV, {kM, kAny, kAny}}};

std::span<const Signature> SignaturesOf(GLenum opcode) {
  switch (opcode) {
    case GL_OP_INDEX_EXT: return kIndex;
    case GL_OP_NEGATE_EXT:
    case GL_OP_FRAC_EXT:
    case GL_OP_FLOOR_EXT:
    case GL_OP_ROUND_EXT:
    case GL_OP_MOV_EXT: return kUnary;
    case GL_OP_MUL_EXT:
    case GL_OP_ADD_EXT:
    case GL_OP_SUB_EXT:
    case GL_OP_MAX_EXT:
    case GL_OP_MIN_EXT:
    case GL_OP_SET_GE_EXT:
    case GL_OP_SET_LT_EXT: return kBinary;
    case GL_OP_MADD_EXT: return kMultiplyAdd;
    case GL_OP_CLAMP_EXT: return kClamp;
    case GL_OP_DOT3_EXT:
    case GL_OP_DOT4_EXT: return kDot;
    case GL_OP_EXP_BASE_2_EXT:
    case GL_OP_LOG_BASE_2_EXT:
    case GL_OP_RECIP_EXT:
    case GL_OP_RECIP_SQRT_EXT: return kScalarUnary;
    case GL_OP_POWER_EXT: return kScalarBinary;
    case PROG_OP_SWIZZLE:
    case PROG_OP_WRITE_MASK:
    case PROG_OP_LIGHTING:
    case PROG_OP_EXP_PARTIAL:
    case PROG_OP_LOG_PARTIAL: return kVectorUnary;
    case GL_OP_CROSS_PRODUCT_EXT:
    case PROG_OP_DISTANCE: return kVectorBinary;
    case GL_OP_MULTIPLY_MATRIX_EXT: return kTransform;
    case PROG_OP_INSERT_COMPONENT: return kInsert;
    case PROG_OP_EXTRACT_COMPONENT: return kExtract;
    // With no rows there is nothing to match, so an unknown opcode fails the check.
    default: return {};
  }
}

Types SetOf(GLenum dataType) {
  return dataType == GL_SCALAR_EXT ? kS : dataType == GL_VECTOR_EXT ? kV : dataType == GL_MATRIX_EXT ? kM : kNone;
}

}  // namespace

// A symbol operand holds an index into this very list, so the operand and the list must belong
// together.
GLenum ProgGetOperandDataType(const VsSymbolList& symbols, const VsOperand& operand) {
  if (operand.kind == VS_OPERAND_NONE) return 0;
  if (operand.IsSymbol()) {
    const VsSymbol& symbol = symbols[operand.index];
    // The fog coordinate's symbol is declared as a scalar, yet as an operand it counts as a
    // vector.
    return symbol.IsBoundTo(VS_BIND_FOG_COORD) ? GL_VECTOR_EXT : symbol.dataType;
  }
  return operand.index == GL_OUTPUT_FOG_EXT || operand.index == PROG_OUTPUT_POINT_SIZE ? GL_SCALAR_EXT : GL_VECTOR_EXT;
}

bool ProgCheckInstructionTypes(const VsSymbolList& symbols, const VsRecordedInstruction& instruction) {
  const auto fits = [&](const VsOperand& operand, Types allowed) {
    return (SetOf(ProgGetOperandDataType(symbols, operand)) & allowed) != 0;
  };
  // For a vector sum of a scalar and a vector, the first row of kBinary fails at the result (4 & 2
  // is 0). The second fits: 4 & 4 for the result, then 2 & 6, 4 & 6 and 1 & 1 for the sources.
  return std::ranges::any_of(SignaturesOf(instruction.opcode), [&](const Signature& signature) {
    return fits(instruction.result, signature.result) &&
           std::ranges::equal(instruction.sources, signature.sources, fits);
  });
}

}  // namespace zrv::gl
