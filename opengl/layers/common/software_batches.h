// The software pipeline's finished vertices, sent to the engine a batch at a time: the runs and indexed primitives
// of a batch, drawn by a layer's own batch writer.
#pragma once

#include <algorithm>
#include <cstdint>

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

}  // namespace zrv::gl
