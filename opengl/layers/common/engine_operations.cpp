/*
 * Carries out single vertex engine instructions on the processor. An interpreter looks an opcode
 * up in kVsOperations and calls the function found there with three operands of four lanes. Vector
 * operations mostly work lane by lane through PerLane; the scalar ones read one or two fixed lanes
 * and spread the answer over all four through All. The exponential, logarithm and lighting
 * operations that answer with several partial results have helpers of their own. Each result is
 * complete before it is assigned, so `result` may be the same vector as an operand.
 */
#include "opengl/layers/common/engine_operations.h"

#include <cfloat>
#include <cmath>

namespace zrv::gl {
namespace {

using Vector = VsVector;

constexpr float kLightExponentLimit = 128.0f;

// Each lane is computed in double precision and rounded once.
Vector Lanes(auto lane) {
  return {static_cast<float>(lane(0)), static_cast<float>(lane(1)), static_cast<float>(lane(2)),
          static_cast<float>(lane(3))};
}
Vector All(double value) {
  return Lanes([=](int) { return value; });
}

// For s = 2.5 the lanes are 4, 0.5, about 5.657 and 1. The floor keeps the fraction from 0 up to 1
// for negative input too: -1.5 gives 0.25, 0.5, about 0.354 and 1.
Vector ExpParts(double s) {
  const double whole = std::floor(s);
  return Lanes([&](int lane) {
    switch (lane) {
      case 0: return std::exp2(whole);
      case 1: return s - whole;
      case 2: return std::exp2(s);
      default: return 1.0;
    }
  });
}

Vector LogParts(double s) {
  // The general path would take the logarithm of zero and then divide zero by zero for the
  // mantissa, so finite values are given instead.
  if (s == 0) return {-FLT_MAX, 1.0f, -FLT_MAX, 1.0f};
  // The sign is dropped: 10 and -10 both give exponent 3, mantissa 10 / 8 = 1.25, about 3.322 and
  // 1.
  const double a = std::abs(s);
  const double l = std::log(a) / std::log(2.0);
  const double e = std::floor(l);
  return Lanes([&](int lane) {
    switch (lane) {
      case 0: return e;
      case 1: return a / std::exp2(e);
      case 2: return l;
      default: return 1.0;
    }
  });
}

// Lane x decides whether the light reaches the surface, y is the base of the highlight and w its
// exponent. The operand {0.5, 0.5, 0, 2} gives {1, 0.5, 0.25, 1}.
Vector LightCoefficients(const Vector& a) {
  const double x = a[0], y = a[1], w = a[3];
  // The lower test is negated so that a NaN exponent, which fails both comparisons, becomes the
  // lower limit.
  const double power = w >= kLightExponentLimit      ? kLightExponentLimit
                       : !(w > -kLightExponentLimit) ? -kLightExponentLimit
                                                     : w;
  const double diffuse = x > 0 ? x : 0.0;
  // With x at or below zero there is no highlight either. The test of y keeps zero and negative
  // bases away from pow.
  const double specular = x > 0 && y > 0 ? std::pow(y, power) : 0.0;
  return Lanes([&](int lane) { return lane == 1 ? diffuse : lane == 2 ? specular : 1.0; });
}

// The dot product's four products, summed w, z, x, y and rounded once.
double Dot(const Vector& a, const Vector& b) {
  // The product of two floats is exact in double precision, so only the additions round, and their
  // order can affect the last bit.
  const auto product = [&](int i) { return static_cast<double>(a[i]) * b[i]; };
  return product(3) + product(2) + product(0) + product(1);
}

// Passes `f` the same lane of all three operands, widened to double. Operations that need fewer
// operands ignore the rest.
void PerLane(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c, auto f) {
  result = Lanes([&](int i) { return f(double{a[i]}, double{b[i]}, double{c[i]}); });
}

}  // namespace

void VsOpDotProduct(VsVector& result, const VsVector& a, const VsVector& b, const VsVector&) {
  result = All(Dot(a, b));
}
void VsOpMultiply(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x * y; });
}
void VsOpAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x + y; });
}
void VsOpMultiplyAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double z) { return x * y + z; });
}
void VsOpDistance(VsVector& result, const VsVector& a, const VsVector& b, const VsVector&) {
  // Builds the vector for distance attenuation. With the squared distance 16 in a's y and z, and
  // the reciprocal 0.25 in b's y and w, the result is {1, 4, 16, 0.25}.
  result = {1.0f, static_cast<float>(double{a[1]} * b[1]), a[2], b[3]};
}
void VsOpFraction(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double, double) { return x - std::floor(x); });
}
void VsOpMaximum(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  // When the comparison fails, as it does for equal values or a NaN in either operand, the lane of
  // b is taken. VsOpMin does the same.
  PerLane(result, a, b, c, [](double x, double y, double) { return x > y ? x : y; });
}
void VsOpMin(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x < y ? x : y; });
}
void VsOpSetGreaterEqual(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  // A NaN gives 0 here and in VsOpSetLessThan as well, so the two are not exact opposites.
  PerLane(result, a, b, c, [](double x, double y, double) { return x >= y ? 1.0 : 0.0; });
}
void VsOpSetLessThan(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double) { return x < y ? 1.0 : 0.0; });
}
void VsOpDoubleMulAdd(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double y, double z) { return 2 * x * y + z; });
}
void VsOpMultiplyClamp(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  const double w = double{a[3]} * b[3], x = double{a[0]} * b[0];
  // The upper limit in c's w is tested against the w product, the lower limit in c's x against the
  // x product, and the upper one wins. With limits 1 and 64, products of 100 give 64, of 0.5 give
  // 1 and of 10 give 10.
  result = All(w > c[3] ? c[3] : x <= c[0] ? c[0] : x);
}
void VsOpFloor(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  PerLane(result, a, b, c, [](double x, double, double) { return std::floor(x); });
}
void VsOpRound(VsVector& result, const VsVector& a, const VsVector& b, const VsVector& c) {
  // Halves go up, not away from zero: 2.5 becomes 3 and -2.5 becomes -2.
  PerLane(result, a, b, c, [](double x, double, double) { return std::floor(x + 0.5); });
}
void VsOpExpPartial(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) { result = ExpParts(a[3]); }
void VsOpLogParts(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) { result = LogParts(a[3]); }
void VsOpExp(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  // e to the power x, computed as 2 to the power x * log2(e). The scalar is in lane x, where the
  // base 2 forms read w.
  result = All(std::exp2(double{a[0]} * std::log2(std::exp(1.0))));
}
void VsOpLighting(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = LightCoefficients(a);
}
void VsOpPower(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  // The base is in lane x and the exponent in lane z: 3 and 2 give 9.
  result = All(std::pow(double{a[0]}, double{a[2]}));
}
void VsOpRecipW(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  // Negative zero compares equal to zero, so it too gives the positive largest float.
  result = All(a[3] == 0 ? FLT_MAX : 1.0 / a[3]);
}
// Oddly, the reciprocal of zero is zero here and the largest float where the w lane is read.
void VsOpRecipX(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = All(a[0] == 0 ? 0.0 : 1.0 / a[0]);
}
void VsOpRecipSqrtW(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = All(a[3] == 0 ? FLT_MAX : 1.0 / std::sqrt(double{a[3]}));
}
void VsOpRecipSqrtX(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = All(a[0] == 0 ? 0.0 : 1.0 / std::sqrt(double{a[0]}));
}
void VsOpMulXY(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = All(double{a[0]} * a[1]);
}
void VsOpExp2W(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  result = All(std::exp2(double{a[3]}));
}
void VsOpLog2(VsVector& result, const VsVector& a, const VsVector&, const VsVector&) {
  // The sign counts here, unlike in LogParts: a negative w gives NaN.
  result = All(a[3] == 0 ? -FLT_MAX : std::log(double{a[3]}) / std::log(2.0));
}
// The no-ops leave what the last instruction made.
void VsOpNone(VsVector&, const VsVector&, const VsVector&, const VsVector&) {}

// Vector, math and macro opcodes index the same table, so their values must differ, or a later
// line would replace an earlier entry. Opcodes not set here stay null, and a caller has to test
// for that before the call.
const std::array<VsOperation, kVsOpcodes> kVsOperations = [] {
  std::array<VsOperation, kVsOpcodes> table{};
  table[VECTOR_NO_OP] = table[MATH_NO_OP] = VsOpNone;
  table[VE_DOT_PRODUCT] = VsOpDotProduct;
  table[VE_MULTIPLY] = VsOpMultiply;
  table[VE_ADD] = VsOpAdd;
  table[VE_MULTIPLY_ADD] = table[MACRO_2CLK_MADD] = VsOpMultiplyAdd;
  table[VE_DISTANCE_VECTOR] = VsOpDistance;
  table[VE_FRACTION] = VsOpFraction;
  table[VE_MAXIMUM] = VsOpMaximum;
  table[VE_MINIMUM] = VsOpMin;
  table[VE_SET_GE] = VsOpSetGreaterEqual;
  table[VE_SET_LT] = VsOpSetLessThan;
  table[VE_MULTIPLYX2_ADD] = VsOpDoubleMulAdd;
  table[VE_MULTIPLY_CLAMP] = VsOpMultiplyClamp;
  table[VE_FLT2FIX_DX] = VsOpFloor;
  table[VE_FLT2FIX_DX_RND] = VsOpRound;
  table[ME_EXP_BASE2_DX] = VsOpExpPartial;
  table[ME_LOG_BASE2_DX] = VsOpLogParts;
  table[ME_EXP_BASEE_FF] = VsOpExp;
  table[ME_LIGHT_COEFF_DX] = VsOpLighting;
  table[ME_POWER_FUNC_FF] = VsOpPower;
  table[ME_RECIP_DX] = VsOpRecipW;
  table[ME_RECIP_FF] = VsOpRecipX;
  table[ME_RECIP_SQRT_DX] = VsOpRecipSqrtW;
  table[ME_RECIP_SQRT_FF] = VsOpRecipSqrtX;
  table[ME_MULTIPLY] = VsOpMulXY;
  table[ME_EXP_BASE2_FULL_DX] = VsOpExp2W;
  table[ME_LOG_BASE2_FULL_DX] = VsOpLog2;
  return table;
}();

}  // namespace zrv::gl
