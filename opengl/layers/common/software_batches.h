// The software pipeline's finished vertices, sent to the engine a batch at a time: the runs and indexed primitives
// of a batch, drawn by a layer's own batch writer.
#pragma once

#include <algorithm>
#include <cstdint>

#include "opengl/layers/common/primitive_checks.h"
#include "opengl/state/vertex.h"
#include "opengl/swrast/prim/assemble.h"

namespace zrv::gl {

// `Batch::Draw(ctx, buffer, mode, source, count)` draws `count` vertices, the i-th of which is `source(i)`.
template <class Batch>
struct SwBatchDraws {
  static void Run(GlContext& ctx, SwVertexBuffer& buffer, GLenum mode) {
    const SwVertex* vertices = buffer.vertices + buffer.first;
    Batch::Draw(
        ctx, buffer, mode, [=](uint32_t i) -> const SwVertex& { return vertices[i]; }, buffer.flushCount);
  }

  // A primitive that names a vertex outside the batch goes to the pipeline's own rows, which drop it.
  static void Elements(GlContext& ctx, SwVertexBuffer& buffer, GLenum mode, int32_t count, const GLuint* indices) {
    const auto slotOf = [&](GLuint index) { return static_cast<uint32_t>(buffer.first) + index; };
    const auto isOutside = [&](GLuint index) { return slotOf(index) >= static_cast<uint32_t>(buffer.count); };
    if (count > 0 && std::any_of(indices, indices + count, isOutside)) {
      return kSwFillRows.indexedRenderProcs[mode](ctx, buffer, count, indices);
    }
    Batch::Draw(
        ctx, buffer, mode, [&](uint32_t i) -> const SwVertex& { return buffer.vertices[slotOf(indices[i])]; }, count);
  }
};

namespace software_batches {

template <class Batch, GLenum kMode>
void Run(GlContext& ctx, SwVertexBuffer& buffer) {
  SwBatchDraws<Batch>::Run(ctx, buffer, kMode);
}

template <class Batch, GLenum kMode>
void Elements(GlContext& ctx, SwVertexBuffer& buffer, int32_t count, const GLuint* indices) {
  SwBatchDraws<Batch>::Elements(ctx, buffer, kMode, count, indices);
}

template <class Batch>
inline constexpr auto kRunRow = ForEachMode([]<GLenum kMode> { return &Run<Batch, kMode>; });
template <class Batch>
inline constexpr auto kElementRow = ForEachMode([]<GLenum kMode> { return &Elements<Batch, kMode>; });

}  // namespace software_batches

// The pipeline's own rows, but for the runs and indexed primitives, which `Batch` draws.
template <class Batch>
SwRenderTables SwBatchRows() {
  SwRenderTables rows = kSwFillRows;
  rows.renderProcs = software_batches::kRunRow<Batch>.data();
  rows.indexedRenderProcs = software_batches::kElementRow<Batch>.data();
  return rows;
}

}  // namespace zrv::gl
