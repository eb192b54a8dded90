/*
 * Fills single rows of a table with weights computed from the barycentric coordinates a, b and c.
 * The row number is scaled by the row's length in floats, so a table must hold rows of one length.
 */
#include "opengl/kernel/device/curvetta_weights.h"

#include <algorithm>

namespace zrv::gl {
namespace {

// Every weight is rounded once, when it is stored.
using Wide = long double;

constexpr size_t kCubicNormalSlot = 8;

float NormalWeight(Wide product) { return static_cast<float>(-2 * product); }

}  // namespace

void SwCurvettaRowLinear(float* table, size_t row, float a, float b, float c) {
  std::ranges::copy(std::array{a, b, c, 0.0f}, table + row * kLinearRowFloats);
}

void SwCurvettaRowLinearNormal(float* table, size_t row, float a, float b, float c) {
  const std::array weights{
      a, b, c, 0.0f, NormalWeight(Wide{a} * b), NormalWeight(Wide{b} * c), NormalWeight(Wide{a} * c), 0.0f};
  std::ranges::copy(weights, table + row * kLinearNormalRowFloats);
}

void SwCurvettaRowCubic(float* table, size_t row, float a, float b, float c) {
  const Wide centre = Wide{a} * b * c / 2;
  // At a = b = c = 1/3 the centre share is 1/54 and each edge weight 1/27 + 1/54 = 1/18.
  const auto edge = [centre](Wide near, Wide far) { return static_cast<float>(near * near * far + centre); };
  float* weights = table + row * kCubicRowFloats;
  std::ranges::copy(std::array{edge(a, c), edge(b, a), edge(c, b), a, -edge(a, b), -edge(b, c), -edge(c, a), b},
                    weights);
  weights[kCubicRowFloats - 1] = c;
}

void SwCurvettaRowCubicNormal(float* table, size_t row, float a, float b, float c) {
  SwCurvettaRowCubic(table, row, a, b, c);
  const std::array normal{NormalWeight(Wide{a} * b), NormalWeight(b * c), NormalWeight(a * c)};
  // The normal weights fill slots 8 to 10, the gap that the cubic row leaves before c in slot 11.
  std::ranges::copy(normal, table + row * kCubicRowFloats + kCubicNormalSlot);
}

}  // namespace zrv::gl
