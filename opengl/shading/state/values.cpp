/*
 * Derives the vectors that a program can read from light, material, fog and matrix state, using
 * the arguments alone and keeping nothing between calls. ProgFetchMatrixRow relies on
 * ProgInvertMatrix4, which works on a double precision copy and writes its result only on success,
 * so it can invert in place.
 */
#include "opengl/shading/state/values.h"

#include <algorithm>
#include <cmath>

#include "opengl/core/transform/vector_math.h"
#include "opengl/state/fog_state.h"
#include "opengl/state/material_record.h"

namespace zrv::gl {
namespace {

constexpr size_t kOrder = 4;

// A row of the matrix, followed by the same row of what becomes its inverse.
using AugmentedRow = std::array<double, 2 * kOrder>;

// The factor is read first because the loop's first step overwrites row[column]. The pivot row is
// already zero to the left of the pivot, so the loop starts there. Skipping its zero elements
// keeps an infinite factor from producing a NaN.
void ClearColumn(AugmentedRow& row, const AugmentedRow& pivotRow, size_t column) {
  const double factor = row[column];
  for (size_t i = column; i < row.size(); ++i) {
    if (pivotRow[i] != 0.0) row[i] -= factor * pivotRow[i];
  }
}

}  // namespace

Vec4 ProgLightAttenuation(const LightRecord& light) {
  return {light.constantAttenuation, light.linearAttenuation, light.quadraticAttenuation, light.spotExponent};
}

Vec4 ProgLightSpotDirection(const LightRecord& light) {
  Vec4 value = light.spotDirection;
  value[kW] = std::cos(light.spotCutoff * kRadiansPerDegree);
  return value;
}

Vec4 ProgLightHalfVector(const LightRecord& light) {
  Vec4 half{0.0f, 0.0f, 0.0f, 1.0f};
  CoreNormalizeFpu(half.data(), light.eyePosition.data());
  // Adds the direction to the viewer, (0, 0, 1). A light along +x gives (1, 0, 1), normalized to
  // about (0.71, 0, 0.71).
  half[kZ] += 1.0f;
  CoreNormalizeFpu(half.data(), half.data());
  return half;
}

Vec4 ProgSceneColor(const LightingState& lighting, const MaterialRecord& material) {
  // Diffuse supplies only the alpha; the loop replaces the other three components.
  Vec4 color = material.diffuse;
  for (size_t i : {kRed, kGreen, kBlue}) {
    color[i] = material.emission[i] + material.ambient[i] * lighting.LightModelAmbient[i];
  }
  return color;
}

Vec4 ProgLightProduct(const Color& light, const Color& material) {
  Vec4 product = material;
  for (size_t i : {kRed, kGreen, kBlue}) product[i] *= light[i];
  return product;
}

// Equal start and end give a scale of 0 instead of a division by zero; 10 and 60 give 1 / 50 =
// 0.02.
Vec4 ProgFogParameters(const FogState& fog) {
  // The state's own scale is kept only while the mode is GL_LINEAR.
  return {fog.density, fog.start, fog.end, fog.end != fog.start ? 1.0f / (fog.end - fog.start) : 0.0f};
}

// The matrix is passed by value, so inverting it leaves the caller's alone. Storage is by columns:
// row 1 is elements 1, 5, 9 and 13, or 4 to 7 when transposed.
Vec4 ProgFetchMatrixRow(MatrixElements matrix, uint32_t row, bool inverse, bool transpose) {
  if (inverse) ProgInvertMatrix4(matrix, matrix);
  Vec4 values;
  for (size_t i = 0; i < kOrder; ++i) values[i] = transpose ? matrix[kOrder * row + i] : matrix[kOrder * i + row];
  return values;
}

// Gauss-Jordan elimination with partial pivoting.
bool ProgInvertMatrix4(const MatrixElements& matrix, MatrixElements& result) {
  std::array<AugmentedRow, kOrder> rows{};
  for (size_t row = 0; row < kOrder; ++row) {
    for (size_t column = 0; column < kOrder; ++column) rows[row][column] = matrix[kOrder * column + row];
    rows[row][kOrder + row] = 1.0;
  }

  for (size_t column = 0; column < kOrder; ++column) {
    AugmentedRow& pivotRow = rows[column];
    const auto magnitude = [=](const AugmentedRow& row) { return std::abs(row[column]); };
    std::swap(pivotRow, *std::ranges::max_element(rows.begin() + column, rows.end(), {}, magnitude));

    // Copied, because the division below turns the pivot element itself into 1.
    const double pivot = pivotRow[column];
    // The largest candidate is zero, so no row exchange can help.
    if (pivot == 0.0) return false;
    for (double& element : pivotRow) element /= pivot;
    for (AugmentedRow& row : rows) {
      if (&row != &pivotRow) ClearColumn(row, pivotRow, column);
    }
  }

  for (size_t row = 0; row < kOrder; ++row) {
    for (size_t column = 0; column < kOrder; ++column) {
      result[kOrder * column + row] = static_cast<float>(rows[row][kOrder + column]);
    }
  }
  return true;
}

}  // namespace zrv::gl
