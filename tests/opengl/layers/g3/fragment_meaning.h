// What fragment-program instructions mean, written from their definitions, for comparison with compiled code.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "opengl/layers/g3/programs/macro_ops.h"

namespace zrv::gl {

using Vector = std::array<float, 4>;

// Selectors 0 to 3 pick a component, 4 and 5 give the constants 0 and 1, 6 to 9 pick a negated
// component, and anything higher gives -1. The operand's own negation comes on top, so selector 7
// with `negate` set reads +value[1].
inline Vector Read(const Vector& value, const MacroOperand& operand) {
  Vector result;
  for (int c = 0; c < 4; ++c) {
    const uint32_t selector = operand.swizzle[c];
    float v = selector < 4    ? value[selector]
              : selector == 4 ? 0.0f
              : selector == 5 ? 1.0f
              : selector < 10 ? -value[selector - 6]
                              : -1.0f;
    result[c] = operand.negate ? -v : v;
  }
  return result;
}

inline Vector Replicate(float v) { return {v, v, v, v}; }

// What the instruction means, on operands already swizzled and negated.
inline Vector Meaning(FpOpcode opcode, const Vector& a, const Vector& b, const Vector& c) {
  // Starts at zero, so an opcode without a case reports a failure and returns four zeros.
  Vector r{};
  auto each = [&](auto f) {
    for (int i = 0; i < 4; ++i) r[i] = f(a[i], b[i], c[i]);
  };
  // Computed for every opcode, as three cases build on it: DP4 adds the product of the fourth
  // components, DPH adds b[3] alone.
  const float dp3 = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  // Results leave the switch unclamped; `Saturated` applies the clamp afterwards.
  switch (PlainForm(opcode)) {
    case FP_OP_ABS: each([](float x, float, float) { return std::fabs(x); }); break;
    case FP_OP_ADD: each([](float x, float y, float) { return x + y; }); break;
    case FP_OP_SUB: each([](float x, float y, float) { return x - y; }); break;
    case FP_OP_MUL: each([](float x, float y, float) { return x * y; }); break;
    case FP_OP_MAD: each([](float x, float y, float z) { return x * y + z; }); break;
    case FP_OP_MAX: each([](float x, float y, float) { return std::max(x, y); }); break;
    case FP_OP_MIN: each([](float x, float y, float) { return std::min(x, y); }); break;
    case FP_OP_MOV:
    case FP_OP_SWZ: r = a; break;
    // The test is strict, so an x of zero takes z.
    case FP_OP_CMP: each([](float x, float y, float z) { return x < 0 ? y : z; }); break;
    // x is the weight of y: 0.25, 8 and 4 give 2 + 3 = 5.
    case FP_OP_LRP: each([](float x, float y, float z) { return x * y + (1 - x) * z; }); break;
    // Taking the floor keeps the result non-negative for negative input: -0.25 gives -0.25 - (-1)
    // = 0.75.
    case FP_OP_FRC: each([](float x, float, float) { return x - std::floor(x); }); break;
    case FP_OP_FLR: each([](float x, float, float) { return std::floor(x); }); break;
    case FP_OP_SGE: each([](float x, float y, float) { return x >= y ? 1.0f : 0.0f; }); break;
    case FP_OP_SLT: each([](float x, float y, float) { return x < y ? 1.0f : 0.0f; }); break;
    case FP_OP_DP3: r = Replicate(dp3); break;
    case FP_OP_DP4: r = Replicate(dp3 + a[3] * b[3]); break;
    case FP_OP_DPH: r = Replicate(dp3 + b[3]); break;
    case FP_OP_DST: r = {1, a[1] * b[1], a[2], b[3]}; break;
    case FP_OP_XPD: r = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0}; break;
    case FP_OP_EX2: r = Replicate(std::exp2(a[0])); break;
    case FP_OP_LG2: r = Replicate(std::log2(a[0])); break;
    case FP_OP_RCP: r = Replicate(1 / a[0]); break;
    // The absolute value keeps a negative input from becoming NaN: -4 gives 0.5.
    case FP_OP_RSQ: r = Replicate(1 / std::sqrt(std::fabs(a[0]))); break;
    case FP_OP_POW: r = Replicate(std::pow(a[0], b[0])); break;
    case FP_OP_SIN: r = Replicate(std::sin(a[0])); break;
    case FP_OP_COS: r = Replicate(std::cos(a[0])); break;
    case FP_OP_SCS: r = {std::cos(a[0]), std::sin(a[0]), 0, 0}; break;
    case FP_OP_LIT: {
      // The exponent is the fourth component. The base is held at zero or above, since a negative
      // base with a fractional exponent would give NaN. For a = {2, 3, 0, 2} the result is {1, 2,
      // 9, 1}; with a[0] at or below zero the third component is 0.
      const float exponent = std::clamp(a[3], -127.9999f, 127.9999f);
      r = {1, std::max(a[0], 0.0f), a[0] > 0 ? std::pow(std::max(a[1], 0.0f), exponent) : 0.0f, 1};
      break;
    }
    default: ADD_FAILURE() << "no meaning for opcode " << opcode;
  }
  return r;
}

// `r` is a copy, so the caller's vector stays unclamped.
inline Vector Saturated(FpOpcode opcode, Vector r) {
  if (Saturates(opcode)) {
    for (float& v : r) v = std::clamp(v, 0.0f, 1.0f);
  }
  return r;
}

}  // namespace zrv::gl
