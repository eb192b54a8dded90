/*
 * Does the arithmetic on 4 x 4 matrices stored by column, and picks for each matrix the transform
 * procedures that suit its shape. The type of a matrix is a promise about which elements are zero,
 * and the types run from the general to the most special, so the smaller of two types covers both.
 * Products are computed as general, and their type is narrowed in a separate step. Inverses are
 * kept transposed, ready for planes and normals. After a type changes, the procedures have to be
 * selected again, since they skip the elements that the type declares to be zero.
 */
#include "opengl/core/transform/matrix.h"

#include <algorithm>

namespace zrv::gl {
namespace {

constexpr size_t kOrder = 4;

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a[kY] * b[kZ] - a[kZ] * b[kY], a[kZ] * b[kX] - a[kX] * b[kZ], a[kX] * b[kY] - a[kY] * b[kX]};
}

Vec3 Column3(const MatrixRecord& matrix, size_t column) {
  return {matrix.At(0, column), matrix.At(1, column), matrix.At(2, column)};
}

// The rows of the inverse of a 3 x 3 block are cross products of its columns, and they become the result's columns.
bool InvertAffine(MatrixRecord& result, const MatrixRecord& source) {
  // The columns are copied before anything is written, so the result may be the source itself. The
  // last row of the source is taken to be 0 0 0 1 and is never read.
  const Vec3 x = Column3(source, 0), y = Column3(source, 1), z = Column3(source, 2);
  const Vec3 translation = Column3(source, 3);
  const std::array<Vec3, 3> cofactors{Cross(y, z), Cross(z, x), Cross(x, y)};
  // This is x · (y × z), the determinant of the 3 x 3 block.
  const float determinant = Dot3(x.data(), cofactors[0].data());
  if (determinant == 0.0f) return false;

  // The identity supplies the last column, 0 0 0 1, which the loop below does not write.
  result.m = kIdentityElements;
  for (size_t column = 0; column < cofactors.size(); ++column) {
    for (size_t row : {kX, kY, kZ}) result.At(row, column) = cofactors[column][row] / determinant;
    // The inverse's translation lands in the last row. A scale of 2 with a translation of 6 along
    // x gives 0.5 at the top and -(0.5 * 6) = -3 here. Subtracting from zero yields +0 rather than
    // -0 when there is no translation.
    result.At(3, column) = 0.0f - Dot3(&result.At(0, column), translation.data());
  }
  return true;
}

// The 2 x 2 determinants of two neighbouring rows, for every pair of columns.
class RowPairMinors {
 public:
  RowPairMinors(const MatrixRecord& matrix, size_t upper) {
    for (size_t a = 0; a < kOrder; ++a) {
      for (size_t b = a + 1; b < kOrder; ++b) {
        // Only entries with a < b are filled, and the others stay zero.
        minors_[a][b] = matrix.At(upper, a) * matrix.At(upper + 1, b) - matrix.At(upper, b) * matrix.At(upper + 1, a);
      }
    }
  }

  // The 3 x 3 determinant of one more row over these two, without the column `omitted`.
  float With(const MatrixRecord& matrix, size_t row, size_t omitted) const {
    // Picks the three remaining columns in ascending order, so that only filled minors are read.
    // Omitting column 1 gives 0, 2 and 3.
    const size_t a = omitted < 1 ? 1 : 0, b = omitted < 2 ? 2 : 1, c = omitted < 3 ? 3 : 2;
    return matrix.At(row, a) * minors_[b][c] - matrix.At(row, b) * minors_[a][c] + matrix.At(row, c) * minors_[a][b];
  }

 private:
  std::array<Vec4, kOrder> minors_{};
};

// The transposed inverse is the matrix of cofactors over the determinant.
bool InvertGeneral(MatrixRecord& result, const MatrixRecord& source) {
  // Every cofactor needs three rows, which are one whole pair and a single row of the other.
  // Computing the minors of both pairs once lets all sixteen cofactors share them.
  const RowPairMinors top(source, 0), bottom(source, 2);
  MatrixRecord cofactors;
  for (size_t row = 0; row < kOrder; ++row) {
    const RowPairMinors& otherPair = row < 2 ? bottom : top;
    for (size_t column = 0; column < kOrder; ++column) {
      // row ^ 1 is the other row of the same pair: 0 with 1, 2 with 3. For the lower rows it is
      // placed above the top pair instead of below, which moves it past two rows and so leaves the
      // sign alone.
      const float minor = otherPair.With(source, row ^ 1, column);
      cofactors.At(row, column) = (row + column) % 2 == 0 ? minor : -minor;
    }
  }

  float determinant = 0.0f;
  // Expands along the first row, whose cofactors are already known.
  for (size_t column = 0; column < kOrder; ++column) determinant += source.At(0, column) * cofactors.At(0, column);
  if (determinant == 0.0f) return false;

  // The result is written only after the determinant has been checked, so a singular source leaves
  // its elements alone.
  std::ranges::transform(cofactors.m, result.m.begin(), [=](float cofactor) { return cofactor / determinant; });
  return true;
}

// Whether a matrix of this shape can have anything but zero at the place.
constexpr bool MayBeNonZero(MatrixType shape, size_t row, size_t column) {
  // The diagonal and the translation column can be non-zero in each shape. Beyond those, affine
  // allows the upper three rows, planar the upper left 2 x 2 block, and scale-translate nothing.
  if (row == column || column == 3 || shape == MATRIX_TYPE_GENERAL) return true;
  if (shape == MATRIX_TYPE_AFFINE) return row < 3;
  return shape == MATRIX_TYPE_PLANAR && row < 2 && column < 2;
}

// Everything but the arithmetic on the elements that matter folds away at compile time.
template <MatrixType kShape, size_t kComponents, size_t kRow>
float TransformRow(const float* input, const MatrixRecord& matrix) {
  // The last row of such a shape is 0 0 0 1, so w passes through unchanged, or is 1 when the input
  // has no w.
  if constexpr (kRow == kW && kShape != MATRIX_TYPE_GENERAL) {
    return kComponents == 4 ? input[kW] : 1.0f;
  } else {
    float sum = -0.0f;  // the one value whose addition the compiler may drop
    if constexpr (MayBeNonZero(kShape, kRow, kX)) sum += input[kX] * matrix.At(kRow, kX);
    if constexpr (MayBeNonZero(kShape, kRow, kY)) sum += input[kY] * matrix.At(kRow, kY);
    // A missing z counts as 0 and a missing w as 1, so the last term becomes the bare translation.
    if constexpr (MayBeNonZero(kShape, kRow, kZ) && kComponents > 2) sum += input[kZ] * matrix.At(kRow, kZ);
    return sum + (kComponents == 4 ? input[kW] * matrix.At(kRow, kW) : matrix.At(kRow, kW));
  }
}

// All four rows are computed before the result is assigned, so the input may lie in the result
// itself.
template <MatrixType kShape, size_t kComponents>
void Transform(Vec4& result, const float* input, const MatrixRecord& matrix) {
  result = {TransformRow<kShape, kComponents, kX>(input, matrix), TransformRow<kShape, kComponents, kY>(input, matrix),
            TransformRow<kShape, kComponents, kZ>(input, matrix), TransformRow<kShape, kComponents, kW>(input, matrix)};
}

// The digit is the number of components read from the input. Each procedure writes all four.
struct TransformSet {
  TransformProc transform2, transform3, transform4;
};

template <MatrixType kShape>
constexpr TransformSet kTransforms{Transform<kShape, 2>, Transform<kShape, 3>, Transform<kShape, 4>};

// The identity and the pixel ortho are worked on as the scale-translates that they are.
constexpr MatrixType ShapeOf(MatrixType type) { return std::min(type, MATRIX_TYPE_SCALE_TRANSLATE); }

const TransformSet& TransformsFor(MatrixType type) {
  // Indexed by the type's value, so the entries must stay in the order of the enumeration.
  static constexpr std::array kByShape{kTransforms<MATRIX_TYPE_GENERAL>, kTransforms<MATRIX_TYPE_AFFINE>,
                                       kTransforms<MATRIX_TYPE_PLANAR>, kTransforms<MATRIX_TYPE_SCALE_TRANSLATE>};
  return kByShape[ShapeOf(type)];
}

// The size goes along with the type, because the pixel ortho type is set together with it.
void CopyType(MatrixRecord& destination, const MatrixRecord& source) {
  destination.type = source.type;
  destination.orthoWidth = source.orthoWidth;
  destination.orthoHeight = source.orthoHeight;
}

}  // namespace

void CoreCopyMatrix(MatrixRecord& destination, const MatrixRecord& source) {
  destination.m = source.m;
  destination.type = source.type;
}

// The transform procedures are not touched, so the caller has to select them again for the new
// type.
void CoreLoadIdentityMatrix(MatrixRecord& matrix) {
  matrix.m = kIdentityElements;
  matrix.type = MATRIX_TYPE_IDENTITY;
}

void CoreMultiplyMatrix(MatrixRecord& destination, const MatrixRecord& right, const MatrixRecord& left) {
  if (right.type == MATRIX_TYPE_IDENTITY && left.type == MATRIX_TYPE_IDENTITY) {
    return CoreLoadIdentityMatrix(destination);
  }
  MatrixElements product;
  // Each column of the product is the matching column of the right factor transformed by the left
  // one. The local product keeps both factors intact until the end.
  for (size_t first = 0; first < product.size(); first += kOrder) {
    Vec4 column;
    Transform<MATRIX_TYPE_GENERAL, 4>(column, &right.m[first], left);
    std::ranges::copy(column, &product[first]);
  }
  destination.m = product;
  destination.type = MATRIX_TYPE_GENERAL;
}

void CoreCombineMatrixTypes(MatrixRecord& destination, const MatrixRecord& right, const MatrixRecord& left) {
  // Multiplying by the identity leaves the other factor as it is, so even a pixel ortho keeps its
  // type and size. Otherwise the more general shape wins: affine with scale-translate gives
  // affine, and two pixel orthos give only a scale-translate.
  if (right.type == MATRIX_TYPE_IDENTITY) {
    CopyType(destination, left);
  } else if (left.type == MATRIX_TYPE_IDENTITY) {
    CopyType(destination, right);
  } else {
    destination.type = std::min(ShapeOf(right.type), ShapeOf(left.type));
  }
}

void CoreInvertMatrix(MatrixRecord& destination, const MatrixRecord& source) {
  // The type describes the inverse before it is transposed, which is why CoreSelectInverseProcs
  // can't use it for four components.
  destination.type = source.type;
  destination.valid =
      source.type == MATRIX_TYPE_GENERAL ? InvertGeneral(destination, source) : InvertAffine(destination, source);
}

void CoreTransposeMatrix(MatrixRecord& destination, const MatrixRecord& source) {
  // The copy allows a matrix to be transposed in place, as ReadMatrix does.
  const MatrixRecord original = source;
  for (size_t row = 0; row < kOrder; ++row) {
    for (size_t column = 0; column < kOrder; ++column) destination.At(row, column) = original.At(column, row);
  }
}

void CoreTransformTransposed4(Vec4& result, const Vec4& input, const MatrixRecord& matrix) {
  // Elements are stored by column, so a column is contiguous and its dot product with the input is
  // one component of the transposed transform.
  const auto byColumn = [&](size_t column) {
    return Dot3(&matrix.m[kOrder * column], input.data()) + matrix.At(kW, column) * input[kW];
  };
  result = {byColumn(kX), byColumn(kY), byColumn(kZ), byColumn(kW)};
}

void CoreSelectMatrixProcsFpu(GlContext&, MatrixRecord& matrix) {
  const TransformSet& transforms = TransformsFor(matrix.type);
  matrix.transform2 = transforms.transform2;
  matrix.transform3 = transforms.transform3;
  matrix.transform4 = transforms.transform4;
}

// Transposing moves the translation into the last row. Normals do not need it, but planes do.
void CoreSelectInverseProcs(GlContext&, MatrixRecord& inverse) {
  // InvertAffine leaves the first three rows of the last column at zero, so the translation terms
  // that this procedure adds have no effect on a normal.
  inverse.transform3 = TransformsFor(inverse.type).transform3;
  inverse.transform4 = kTransforms<MATRIX_TYPE_GENERAL>.transform4;
}

}  // namespace zrv::gl
