// A 4 x 4 matrix that knows its shape, so that products, inverses and transforms skip the elements known to be 0 or 1.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;
struct MatrixRecord;

// Up to the identity, each type is a special case of the one before it.
enum MatrixType : int32_t {
  MATRIX_TYPE_GENERAL,
  MATRIX_TYPE_AFFINE,           // the last row is (0, 0, 0, 1)
  MATRIX_TYPE_PLANAR,           // affine in x and y; z is scaled and offset on its own
  MATRIX_TYPE_SCALE_TRANSLATE,  // a diagonal and a translation
  MATRIX_TYPE_IDENTITY,
  MATRIX_TYPE_PIXEL_ORTHO,  // a scale-translate that maps one unit to one pixel of the viewport
};

using MatrixElements = std::array<float, 16>;  // column by column
inline constexpr MatrixElements kIdentityElements{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Reads two, three or four floats. The result may be the input.
using TransformProc = void (*)(Vec4& result, const float* input, const MatrixRecord& matrix);

struct MatrixRecord {
  MatrixElements m = kIdentityElements;
  MatrixType type = MATRIX_TYPE_IDENTITY;
  uint16_t orthoWidth = 0;  // the viewport of a MATRIX_TYPE_PIXEL_ORTHO
  uint16_t orthoHeight = 0;
  bool valid = true;  // false in the inverse of a singular matrix

  // Picked for `type`; they have to be picked again whenever it changes.
  TransformProc transform2 = nullptr;  // (x, y, 0, 1)
  TransformProc transform3 = nullptr;  // (x, y, z, 1)
  TransformProc transform4 = nullptr;

  float& At(size_t row, size_t column) { return m[4 * column + row]; }
  float At(size_t row, size_t column) const { return m[4 * column + row]; }
  bool HasAffineLastRow() const { return At(3, 0) == 0 && At(3, 1) == 0 && At(3, 2) == 0 && At(3, 3) == 1; }
};

}  // namespace zrv::gl
