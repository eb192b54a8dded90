/*
 * Runs one instruction for a vertex engine by switching on its opcode. Most vector operations go
 * lane by lane through `lanes`, while the reciprocals and the power of two work on the last lane
 * of `a` and copy one value to all four lanes through `splat`. The arithmetic is done in double
 * and narrowed to float when stored. A false return means that the opcode is not one of these and
 * that `result` is untouched, so the caller can try its own operations.
 */
#include "platform/adapter/engine/vertex_alu.h"

#include <cfloat>
#include <cmath>

namespace sim::vertex_alu {

bool ComputeShared(uint32_t code, const Vector& a, const Vector& b, const Vector& c, Vector& result) {
  // Lane i of all three operands is read before lane i of `result` is written, so `result` may be
  // the same vector as an operand.
  const auto lanes = [&](auto f) {
    for (int i = 0; i < 4; ++i) result[i] = static_cast<float>(f(double{a[i]}, double{b[i]}, double{c[i]}));
  };
  const auto splat = [&](double value) { result.fill(static_cast<float>(value)); };
  const double y = a[1], z = a[2], w = a[3];
  using namespace opcode;
  switch (code) {
    case kNop:
    case kMathNop: return true;
    case kMultiply: lanes([](double p, double q, double) { return p * q; }); return true;
    case kAdd: lanes([](double p, double q, double) { return p + q; }); return true;
    case kMultiplyAdd:
    case kMultiplyAddToo: lanes([](double p, double q, double r) { return p * q + r; }); return true;
    case kDistance: result = {1.0f, static_cast<float>(y * b[1]), static_cast<float>(z), b[3]}; return true;
    case kFraction: lanes([](double p, double, double) { return p - std::floor(p); }); return true;
    // A comparison with a NaN is false, so the second operand then wins, here and in the minimum.
    case kMaximum: lanes([](double p, double q, double) { return p > q ? p : q; }); return true;
    case kMinimum: lanes([](double p, double q, double) { return p < q ? p : q; }); return true;
    case kSetOnGreaterOrEqual: lanes([](double p, double q, double) { return p >= q ? 1.0 : 0.0; }); return true;
    case kSetOnLess: lanes([](double p, double q, double) { return p < q ? 1.0 : 0.0; }); return true;
    case kDoubleMultiplyAdd: lanes([](double p, double q, double r) { return 2 * p * q + r; }); return true;
    case kFloor: lanes([](double p, double, double) { return std::floor(p); }); return true;
    // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
    case kRound: lanes([](double p, double, double) { return std::floor(p + 0.5); }); return true;
    // For w = -1.5 the floor is -2, so the lanes are 0.25, 0.5, about 0.354 and 1.
    case kExponentParts:
      result = {static_cast<float>(std::exp2(std::floor(w))), static_cast<float>(w - std::floor(w)),
                static_cast<float>(std::exp2(w)), 1.0f};
      return true;
    case kReciprocal: splat(w == 0 ? FLT_MAX : 1 / w); return true;
    case kReciprocalRoot: splat(w == 0 ? FLT_MAX : 1 / std::sqrt(w)); return true;
    case kExponent2: splat(std::exp2(w)); return true;
    default: return false;
  }
}

}  // namespace sim::vertex_alu
