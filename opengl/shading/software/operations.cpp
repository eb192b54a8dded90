// The interpreter's operations. Each reads all that it needs before it stores, so a result may be one of its sources,
// and works in double precision. There is one procedure for each combination of scalar and vector operands.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "common/numeric.h"
#include "opengl/base/repeated.h"
#include "opengl/base/vector.h"
#include "opengl/shading/software/interpreter.h"
#include "opengl/shading/vshader/table.h"

namespace zrv::gl {
namespace {

using Wide = std::array<double, 4>;

// Matrices lie column by column, so neighbours in a row are this many floats apart.
constexpr size_t kMatrixOrder = 4;
// Bounds the exponent of LightingCoefficients in both directions.
constexpr double kLargestSpecularExponent = 128;

// A scalar stands for every component.
template <bool kScalar = false>
Wide Load(const VsOpEntry& op, const VsFrame& frame, size_t source) {
  // A scalar's location holds a single float, so only that one may be read; what follows it can
  // belong to another value.
  const float* v = frame.At(op.sources[source]);
  if constexpr (kScalar) return {*v, *v, *v, *v};
  return {v[kX], v[kY], v[kZ], v[kW]};
}

// Writes the first kCount components and leaves the rest of the result as it was, which a
// three-component dot product relies on.
template <size_t kCount>
void Store(const VsOpEntry& op, const VsFrame& frame, const Wide& value) {
  float* result = frame.At(op.result);
  for (size_t i = 0; i < kCount; ++i) result[i] = static_cast<float>(value[i]);
}

// Operations on each component by itself.

double Negate(double a) { return -a; }
double Move(double a) { return a; }
double Floor(double a) { return std::floor(a); }
// The result is never negative: -1.25 gives -1.25 - (-2) = 0.75.
double Fraction(double a) { return a - std::floor(a); }
// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
double Round(double a) { return std::floor(a + 0.5); }
double Exp2(double a) { return std::exp2(a); }
double Log2(double a) { return std::log2(a); }
double Reciprocal(double a) { return 1.0 / a; }
double ReciprocalRoot(double a) { return 1.0 / std::sqrt(a); }
double Power(double a, double b) { return std::pow(a, b); }
double Multiply(double a, double b) { return a * b; }
double Add(double a, double b) { return a + b; }
double Subtract(double a, double b) { return a - b; }
// A comparison with NaN is false, so if either operand is NaN the second one is returned. Minimum
// does the same.
double Maximum(double a, double b) { return a > b ? a : b; }
double Minimum(double a, double b) { return a < b ? a : b; }
// The truth value converts to 1.0 or 0.0.
double SetGreaterOrEqual(double a, double b) { return a >= b; }
double SetLess(double a, double b) { return a < b; }
double MultiplyAdd(double a, double b, double c) { return a * b + c; }
// Both comparisons fail for a NaN in a, which therefore gives high.
double Clamp(double a, double low, double high) { return a <= low ? low : a < high ? a : high; }

// Reads the number of sources off the function's signature, so that Componentwise and PerComponent
// adapt to a new function without a separate count.
template <typename... Parameters>
constexpr size_t ArityOf(double (*)(Parameters...)) {
  return sizeof...(Parameters);
}

// Bit i of kScalars stands for source i.
template <auto kFunction, size_t kCount, uint32_t kScalars>
void Componentwise(const VsOpEntry& op, const VsFrame& frame) {
  // The index sequence has one number for each parameter of kFunction. The first expansion loads
  // that many sources, and the second passes component i of each one to the function. All loads
  // come before the store, so the result may overwrite a source.
  [&]<size_t... kSource>(std::index_sequence<kSource...>) {
    const Wide inputs[] = {Load<HasBit(kScalars, kSource)>(op, frame, kSource)...};
    Wide result{};
    for (size_t i = 0; i < kCount; ++i) result[i] = kFunction(inputs[kSource][i]...);
    Store<kCount>(op, frame, result);
  }
  (std::make_index_sequence<ArityOf(kFunction)>());
}

// Operations on whole vectors.

Wide Dot3Product(const Wide& a, const Wide& b) { return Repeated<4>(a[kX] * b[kX] + a[kY] * b[kY] + a[kZ] * b[kZ]); }
Wide Dot4Product(const Wide& a, const Wide& b) { return Repeated<4>(Dot3Product(a, b)[kX] + a[kW] * b[kW]); }

Wide CrossProduct(const Wide& a, const Wide& b) {
  return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX], 1.0};
}

// With a = (_, d*d, d*d, _) and b = (_, 1/d, _, 1/d) this gives (1, d, d*d, 1/d), the terms of
// distance attenuation.
Wide DistanceVector(const Wide& a, const Wide& b) { return {1.0, a[kY] * b[kY], a[kZ], b[kW]}; }

// Takes the diffuse term from x, the specular base from y and the exponent from w. For x = 0.5, y
// = 0.5 and w = 2 the result is (1, 0.5, 0.25, 1). Without a positive x both terms are zero, and a
// y that is not positive never reaches pow, where an exponent of 0 would give 1.
Wide LightingCoefficients(const Wide& a, const Wide&) {
  const bool lit = a[kX] > 0;
  const double exponent = std::clamp(a[kW], -kLargestSpecularExponent, kLargestSpecularExponent);
  return {1.0, lit ? a[kX] : 0.0, lit && a[kY] > 0 ? std::pow(a[kY], exponent) : 0.0, 1.0};
}

// The first component times two to the power of the second equals the third. For 2.5 they are 4,
// 0.5 and about 5.66.
Wide ExpParts(const Wide& a, const Wide&) { return {Exp2(Floor(a[kX])), Fraction(a[kX]), Exp2(a[kX]), 1.0}; }

Wide LogParts(const Wide& a, const Wide&) {
  constexpr double kLowest = std::numeric_limits<float>::lowest();
  const double magnitude = std::abs(a[kX]);
  if (magnitude == 0) return {kLowest, 1.0, kLowest, 1.0};
  const double logarithm = Log2(magnitude);
  return {Floor(logarithm), magnitude / Exp2(Floor(logarithm)), logarithm, 1.0};
}

// Loads both sources even for functions that ignore the second, so both locations must be
// readable.
template <auto kFunction>
Wide OfTwoVectors(const VsOpEntry& op, const VsFrame& frame) {
  return kFunction(Load(op, frame, 0), Load(op, frame, 1));
}

// Row 1 consists of floats 1, 5, 9 and 13.
Wide RowOf(const float* matrix, size_t row) {
  return {matrix[row], matrix[row + kMatrixOrder], matrix[row + 2 * kMatrixOrder], matrix[row + 3 * kMatrixOrder]};
}

// Source 0 is the matrix and source 1 the vector. The product is complete before Whole stores it,
// so the result may replace the vector.
Wide Transformed(const VsOpEntry& op, const VsFrame& frame) {
  const Wide vector = Load(op, frame, 1);
  Wide result;
  for (size_t row = 0; row < kMatrixOrder; ++row) {
    result[row] = Dot4Product(RowOf(frame.At(op.sources[0]), row), vector)[kX];
  }
  return result;
}

Wide Swizzled(const VsOpEntry& op, const VsFrame& frame) {
  const auto [x, y, z, w] = Load(op, frame, 0);
  // The order must follow the selector constants from GL_X_EXT on: GL_NEGATIVE_Y_EXT is 5 above it
  // and finds -y.
  const double choices[] = {x, y, z, w, -x, -y, -z, -w, 0.0, 1.0, -1.0};
  Wide result;
  std::ranges::transform(op.selectors, result.begin(), [&](GLenum selector) { return choices[selector - GL_X_EXT]; });
  return result;
}

template <auto kCompute, size_t kCount>
void Whole(const VsOpEntry& op, const VsFrame& frame) {
  Store<kCount>(op, frame, kCompute(op, frame));
}

// Operations that move parts of a value.

template <size_t kCount, bool kScalarSource>
void MaskedMove(const VsOpEntry& op, const VsFrame& frame) {
  const Wide value = Load<kScalarSource>(op, frame, 0);
  float* result = frame.At(op.result);
  for (size_t i = 0; i < kCount; ++i) {
    // Components outside the mask keep their old values, which is why Store does not fit here.
    if (HasBit(op.writeMask, i)) result[i] = static_cast<float>(value[i]);
  }
}

// The vector goes across the columns: for element 2 it fills floats 2, 6, 10 and 14 of the matrix,
// and the other twelve stay.
void InsertRow(const VsOpEntry& op, const VsFrame& frame) {
  const float* row = frame.At(op.sources[0]);
  float* matrix = frame.At(op.result);
  for (size_t column = 0; column < kMatrixOrder; ++column) matrix[op.element + column * kMatrixOrder] = row[column];
}

void ExtractRow(const VsOpEntry& op, const VsFrame& frame) {
  Store<kMatrixOrder>(op, frame, RowOf(frame.At(op.sources[0]), op.element));
}

void ExtractComponent(const VsOpEntry& op, const VsFrame& frame) {
  *frame.At(op.result) = frame.At(op.sources[0])[op.element];
}

// An index that leads out of the array gives zeros.
template <GLenum kDataType>
void ProgVsOpIndex(const VsOpEntry& op, const VsFrame& frame) {
  using Value = std::array<float, ComponentCountOf(kDataType)>;
  // The list is read anew at each run, so it must outlive the entry that points to it.
  const VsSymbolList& symbols = *op.symbols;
  const int64_t first = GroupStartOf(symbols, op.element);
  // The index counts from the named element, not from the start of the array. The sum is made in
  // 64 bits, so even a saturated index cannot wrap around.
  const int64_t chosen = int64_t{op.element} + SaturatingCast<int32_t>(*frame.At(op.sources[0]));
  // With an array of four from symbol 10 and element 12 named, index -1 leads to 11, which is
  // inside; index 2 leads to 14, and 14 - 10 is not below 4. The maximum makes a symbol with no
  // group count an array of one.
  const bool inside = chosen >= first && chosen - first < std::max(symbols[first].groupRemaining, 1u);
  StoreUnaligned(frame.At(op.result),
                 inside ? LoadUnaligned<Value>(frame.At(ProgGetSymbolLocation(symbols[chosen]))) : Value{});
}

// Choosing the procedure.

struct Shapes {
  GLenum result = 0;
  uint32_t scalarSources = 0;

  bool ScalarResult() const { return result == GL_SCALAR_EXT; }
};

constexpr uint32_t kAllSources = LowBits(3);

// Setting all three bits suits any arity, since Componentwise tests only the bits of sources that
// its function takes.
template <auto kFunction>
constexpr VsOpProc kOnScalars = Componentwise<kFunction, 1, kAllSources>;

// Holds a table with one procedure for each set of scalar sources: two for Negate, eight for
// Clamp. The remainder drops the bits of sources that the function does not take, so a mask of 6
// becomes 6 % 4 = 2 for Multiply, where only source 1 is scalar.
template <auto kFunction>
VsOpProc PerComponent(const Shapes& shapes) {
  static constexpr auto kByScalarSources = []<uint32_t... kScalars>(std::integer_sequence<uint32_t, kScalars...>) {
    return std::array<VsOpProc, sizeof...(kScalars)>{Componentwise<kFunction, 4, kScalars>...};
  }
  (std::make_integer_sequence<uint32_t, 1u << ArityOf(kFunction)>());
  return shapes.ScalarResult() ? kOnScalars<kFunction>
                               : kByScalarSources[shapes.scalarSources % kByScalarSources.size()];
}

// A scalar result has room for one float, so it gets just the first component, whatever kCount
// says.
template <auto kCompute, size_t kCount = 4>
VsOpProc OnVectors(const Shapes& shapes) {
  return shapes.ScalarResult() ? Whole<kCompute, 1> : Whole<kCompute, kCount>;
}

template <bool kScalarSource>
VsOpProc Masked(const Shapes& shapes) {
  return shapes.ScalarResult() ? MaskedMove<1, kScalarSource> : MaskedMove<4, kScalarSource>;
}

// Records which sources are scalars, with bit i for source i as Componentwise expects.
Shapes ShapesOf(const VsSymbolList& symbols, const VsRecordedInstruction& instruction) {
  Shapes shapes{ProgGetOperandDataType(symbols, instruction.result)};
  for (size_t i = 0; i < instruction.sources.size(); ++i) {
    if (ProgGetOperandDataType(symbols, instruction.sources[i]) == GL_SCALAR_EXT) shapes.scalarSources |= 1u << i;
  }
  return shapes;
}

}  // namespace

// The operand types settle here how many floats the procedure reads and writes. It does not check
// them again when it runs, so they must still hold then.
VsOpProc ProgSelectOperation(const VertexShaderRecord& record, const VsRecordedInstruction& instruction) {
  const Shapes shapes = ShapesOf(record.symbols, instruction);
  const bool matrixResult = shapes.result == GL_MATRIX_EXT;
  switch (instruction.opcode) {
    case GL_OP_NEGATE_EXT: return PerComponent<Negate>(shapes);
    case GL_OP_MOV_EXT: return PerComponent<Move>(shapes);
    case GL_OP_FLOOR_EXT: return PerComponent<Floor>(shapes);
    case GL_OP_FRAC_EXT: return PerComponent<Fraction>(shapes);
    case GL_OP_ROUND_EXT: return PerComponent<Round>(shapes);
    case GL_OP_MUL_EXT: return PerComponent<Multiply>(shapes);
    case GL_OP_ADD_EXT: return PerComponent<Add>(shapes);
    case GL_OP_SUB_EXT: return PerComponent<Subtract>(shapes);
    case GL_OP_MAX_EXT: return PerComponent<Maximum>(shapes);
    case GL_OP_MIN_EXT: return PerComponent<Minimum>(shapes);
    case GL_OP_SET_GE_EXT: return PerComponent<SetGreaterOrEqual>(shapes);
    case GL_OP_SET_LT_EXT: return PerComponent<SetLess>(shapes);
    case GL_OP_MADD_EXT: return PerComponent<MultiplyAdd>(shapes);
    case GL_OP_CLAMP_EXT: return PerComponent<Clamp>(shapes);

    // These store one float whatever the result's type, so y, z and w of a vector result survive.
    // Simplifier::Written counts on that.
    case GL_OP_EXP_BASE_2_EXT: return kOnScalars<Exp2>;
    case GL_OP_LOG_BASE_2_EXT: return kOnScalars<Log2>;
    case GL_OP_POWER_EXT: return kOnScalars<Power>;
    case GL_OP_RECIP_EXT: return kOnScalars<Reciprocal>;
    case GL_OP_RECIP_SQRT_EXT: return kOnScalars<ReciprocalRoot>;

    case GL_OP_DOT3_EXT:
      // Only a vertex program's writes w as well.
      return record.ownedByProgram ? OnVectors<OfTwoVectors<Dot3Product>>(shapes)
                                   : OnVectors<OfTwoVectors<Dot3Product>, 3>(shapes);
    case GL_OP_DOT4_EXT: return OnVectors<OfTwoVectors<Dot4Product>>(shapes);
    case GL_OP_CROSS_PRODUCT_EXT: return OnVectors<OfTwoVectors<CrossProduct>>(shapes);
    case PROG_OP_DISTANCE: return OnVectors<OfTwoVectors<DistanceVector>>(shapes);
    case PROG_OP_LIGHTING: return OnVectors<OfTwoVectors<LightingCoefficients>>(shapes);
    case PROG_OP_EXP_PARTIAL: return OnVectors<OfTwoVectors<ExpParts>>(shapes);
    case PROG_OP_LOG_PARTIAL: return OnVectors<OfTwoVectors<LogParts>>(shapes);
    case GL_OP_MULTIPLY_MATRIX_EXT: return OnVectors<Transformed>(shapes);
    case PROG_OP_SWIZZLE: return OnVectors<Swizzled>(shapes);

    case PROG_OP_WRITE_MASK: return Masked<false>(shapes);
    // For a vector, the scalar is repeated in all components and the write mask picks the one that
    // takes it. For a matrix, a whole row is the component.
    case PROG_OP_INSERT_COMPONENT: return matrixResult ? InsertRow : Masked<true>(shapes);
    case PROG_OP_EXTRACT_COMPONENT: return shapes.ScalarResult() ? ExtractComponent : ExtractRow;
    case GL_OP_INDEX_EXT:
    // Opcodes without a case of their own are treated as indexing too, so a new operation needs
    // its case above.
    default:
      if (matrixResult) return ProgVsOpIndex<GL_MATRIX_EXT>;
      return shapes.ScalarResult() ? ProgVsOpIndex<GL_SCALAR_EXT> : ProgVsOpIndex<GL_VECTOR_EXT>;
  }
}

}  // namespace zrv::gl
