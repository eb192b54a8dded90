// The course of the immediate buffer through a primitive: filled, drawn, and restarted with what the primitive still
// needs.
#pragma once

#include <array>

#include "opengl/state/staging_state.h"
#include "opengl/state/vertex.h"
#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

// Runs the passes over the new vertices and draws all of them. False when they are all outside one plane.
bool SwDrawBatch(GlContext& ctx, SwVertexBuffer& buffer);

// Draws a full buffer in the middle of a primitive.
void SwFlushBatch(GlContext& ctx, SwVertexBuffer& buffer);

// The slot for the next vertex. Outside a primitive it is the same one every time.
inline SwVertex& SwTakeSlot(GlContext& ctx, SwVertexBuffer& buffer) {
  if (buffer.count >= kSwBatchSize) [[unlikely]]
    SwFlushBatch(ctx, buffer);
  SwVertex& vertex = buffer.vertices[buffer.count];
  buffer.count += buffer.advance;
  return vertex;
}

// Everything but the ownership of the variant block: the destination keeps its own.
void SwCopyVertex(SwVertex& destination, const SwVertex& source);

extern const std::array<SwCarryProc, kPrimitiveModes> kSwCarryProcs;

}  // namespace zrv::gl
