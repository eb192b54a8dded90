// The operations on matrices: copies, products, inverses and transforms that use each matrix's shape.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/state/matrix.h"

namespace zrv::gl {

// These two write the elements and the type only.
void CoreCopyMatrix(MatrixRecord& destination, const MatrixRecord& source);
void CoreLoadIdentityMatrix(MatrixRecord& matrix);

// destination = left x right, typed general unless both are the identity. The destination may be either factor.
void CoreMultiplyMatrix(MatrixRecord& destination, const MatrixRecord& right, const MatrixRecord& left);

// Gives the destination the type of left x right.
void CoreCombineMatrixTypes(MatrixRecord& destination, const MatrixRecord& right, const MatrixRecord& left);

// Writes the transposed inverse, which transforms planes and normals. A singular source only clears `valid`.
void CoreInvertMatrix(MatrixRecord& destination, const MatrixRecord& source);

void CoreTransposeMatrix(MatrixRecord& destination, const MatrixRecord& source);

// Applies the transpose; with a stored inverse, that undoes the matrix.
void CoreTransformTransposed4(Vec4& result, const Vec4& input, const MatrixRecord& matrix);

// The defaults of PickMatrixProcs and PickInverseProcs.
void CoreSelectMatrixProcsFpu(GlContext& ctx, MatrixRecord& matrix);
void CoreSelectInverseProcs(GlContext& ctx, MatrixRecord& inverse);

}  // namespace zrv::gl
