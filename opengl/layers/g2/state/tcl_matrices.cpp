#include "opengl/layers/g2/state/tcl_matrices.h"

#include <array>

#include "opengl/context/context.h"
#include "opengl/core/transform/stacks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/state/tcl_constants.h"
#include "opengl/state/matrix_stack_entry.h"
#include "opengl/state/transform_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kRows = 4;
constexpr uint32_t kMatrices = 4;
using Rows = std::array<float, kRows * 4>;

// GL keeps a matrix column by column; the engine takes it row by row.
Rows RowsOf(const MatrixRecord& matrix) {
  Rows rows;
  for (uint32_t row = 0; row < kRows; ++row) {
    for (uint32_t column = 0; column < 4; ++column) rows[4 * row + column] = matrix.m[4 * column + row];
  }
  return rows;
}

}  // namespace

void G2EmitTransformMatrices(GlContext& ctx) {
  MatrixStackEntry& modelview = ctx.transform->Modelview();
  CoreUpdateMatrixInverse(ctx, modelview);
  // The inverse is kept transposed, which is the matrix that takes normals into eye space.
  const std::array<Rows, kMatrices> matrices{RowsOf(modelview.combined), RowsOf(modelview.matrix),
                                             RowsOf(modelview.inverse), RowsOf(ctx.transform->TextureMatrix(0).matrix)};
  PacketWriter out = ReservePackets(ctx, PacketWords(1) + PacketWords(kMatrices * kRows * 4));
  out.Write(kVectorIndex, tcl_slot::kCombinedMatrix | kSlotWrite);
  out.WritePort(kVectorData, matrices);
}

}  // namespace zrv::gl
