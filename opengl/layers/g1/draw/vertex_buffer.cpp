/*
 * Opens, continues and closes a primitive whose vertices gather in staging arrays. Begin empties
 * the arrays, the wrap procedure carries shared vertices over into the next batch, and end draws
 * what is left. They meet in the vertex count and in continuesPrimitive, which tells a line loop
 * where its first vertex lies.
 */
#include "opengl/layers/g1/draw/vertex_buffer.h"

#include "opengl/base/current_context.h"
#include "opengl/base/repeated.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/g1/draw/primitive.h"
#include "opengl/layers/g1/state.h"
#include "opengl/state/color_enables.h"
#include "opengl/state/staging_state.h"
#include "opengl/state/vertex_proc_slots.h"

namespace zrv::gl {
namespace {

void CopySlot(GlContext& ctx, uint32_t to, uint32_t from) {
  VertexStaging& s = *Hw(ctx).staging;
  // An array missing from this list would leave the target slot with another vertex's value.
  for (Staged<Vec4>* array : {&ctx.staging->positions, &s.colors, &s.secondaryColors, &s.normals, &s.coordinates[0],
                              &s.coordinates[1], &s.coordinates[2], &s.weights, &s.streamPositions, &s.streamNormals}) {
    (*array)[to] = (*array)[from];
  }
}

// Begins the next batch with the vertices that the primitive still needs.
void G1Wrap(GlContext& ctx) {
  const GLenum mode = ctx.staging->primitiveMode;
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  const bool firstWrap = !std::exchange(G1(ctx).draw.continuesPrimitive, true);
  // Has to come before the copies below, which overwrite slot 0.
  if (mode == GL_LINE_LOOP && firstWrap) CopySlot(ctx, kLoopStartSlot, 0);

  // An anchored shape keeps slot 0. With 48 vertices and an overlap of 2, slots 46 and 47 move to
  // 1 and 2 and the count becomes 3; unanchored, they move to 0 and 1. The count must not be below
  // the overlap, as the subtraction is unsigned.
  const uint32_t head = shape.anchored && mode != GL_LINE_LOOP;
  const uint32_t tail = ctx.staging->vertexCount - shape.overlap;
  for (uint32_t i = 0; i < shape.overlap; ++i) CopySlot(ctx, head + i, tail + i);
  ctx.staging->vertexCount = head + shape.overlap;
}

void G1CloseLineLoop(GlContext& ctx) {
  // Repeats the first vertex at the end, so that a strip draws the closing edge.
  CopySlot(ctx, ctx.staging->vertexCount++, G1(ctx).draw.continuesPrimitive ? kLoopStartSlot : 0);
}

}  // namespace

constinit const WrapProcTable G1WrapTable = Repeated<kPrimitiveModes>(std::array{&G1Wrap, &G1Wrap});

void G1BeginVertexBuffer(GLenum mode) {
  GlContext& ctx = CurrentContext();
  if (!G1OpenPrimitive(ctx, mode)) return;
  ctx.staging->descriptors = {};
  ctx.staging->vertexCount = 0;
  G1(ctx).draw.staged.endsPrimitive = false;
}

void G1EndVertexBuffer() {
  GlContext& ctx = CurrentContext();
  if (!IsInsidePrimitive(ctx)) return IcdSetGlError(GL_INVALID_OPERATION);

  G2VertexBuffer& staging = *ctx.staging;
  const GLenum mode = staging.primitiveMode;
  // Trimmed before the loop is closed, so the added vertex is not counted here.
  staging.vertexCount = HwWholePrimitives(mode, staging.vertexCount);
  if (staging.vertexCount > 0) {
    if (mode == GL_LINE_LOOP) G1CloseLineLoop(ctx);
    G1(ctx).draw.staged.endsPrimitive = true;
    (*staging.renderRowProcs)[mode](ctx);
    (*staging.followUpProcs)[mode](ctx);
    staging.vertexCount = 0;  // A closed loop has gone past the capacity, which the vertex entries do not expect.
  }
  G1ClosePrimitive(ctx);
  if (ctx.colorEnables->Has(ColorEnable::kColorMaterial)) ctx.vertexProcs->ColorProc(ctx);
}

}  // namespace zrv::gl
