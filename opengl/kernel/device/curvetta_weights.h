// The rows of the weight table from which Curvetta tessellation evaluates a vertex at barycentric (a, b, c).
#pragma once

#include <array>
#include <cstddef>

namespace zrv::gl {

void SwCurvettaRowLinear(float* table, size_t row, float a, float b, float c);
// Leaves floats 8 to 10 of its row as they are.
void SwCurvettaRowCubic(float* table, size_t row, float a, float b, float c);
void SwCurvettaRowLinearNormal(float* table, size_t row, float a, float b, float c);
void SwCurvettaRowCubicNormal(float* table, size_t row, float a, float b, float c);

struct CurvettaRowKind {
  void (*write)(float* table, size_t row, float a, float b, float c);
  size_t floats;
};

inline constexpr size_t kLinearRowFloats = 4;
inline constexpr size_t kLinearNormalRowFloats = 8;
inline constexpr size_t kCubicRowFloats = 12;

// Bit 0 of the index: cubic positions. Bit 1: quadratic normals.
inline constexpr std::array<CurvettaRowKind, 4> kCurvettaRowKinds{{
    {SwCurvettaRowLinear, kLinearRowFloats},
    {SwCurvettaRowCubic, kCubicRowFloats},
    {SwCurvettaRowLinearNormal, kLinearNormalRowFloats},
    {SwCurvettaRowCubicNormal, kCubicRowFloats},
}};

}  // namespace zrv::gl
