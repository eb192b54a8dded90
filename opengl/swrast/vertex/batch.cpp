#include "opengl/swrast/vertex/batch.h"

#include <algorithm>
#include <cstring>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/pipeline_state.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

// Begins the next batch with the `kept` vertices at the front of the buffer. They stay open to finishing, because a
// face of theirs may be unlit still when the material changes.
int32_t RestartWith(SwVertexBuffer& buffer, int32_t kept) {
  buffer.ResetClipCodes();
  for (const SwVertex& vertex : std::span(buffer.vertices + buffer.first, kept)) {
    buffer.clipOr |= vertex.flags & SW_CLIP_MASK;
    buffer.clipAnd &= vertex.flags & SW_CLIP_MASK;
  }
  buffer.userClipOr = buffer.clipOr;
  buffer.userClipAnd = buffer.clipAnd;
  buffer.count = buffer.firstNew = buffer.flushCount = kept;
  buffer.ForgetMaterials(buffer.first + kept);
  buffer.finished = 0;
  buffer.passFlags &= ~kBatchFinished;
  return kept;
}

// Keeps the first kHead vertices where they are, and moves the last kTail in behind them.
template <int32_t kHead, int32_t kTail>
int32_t Carry(GlContext&, SwVertexBuffer& buffer) {
  SwVertex* vertices = buffer.vertices + buffer.first;
  for (int32_t i = 0; i < kTail; ++i) {
    SwCopyVertex(vertices[kHead + i], vertices[buffer.flushCount - kTail + i]);
    buffer.MoveMaterial(buffer.first + kHead + i, buffer.first + buffer.flushCount - kTail + i);
  }
  return RestartWith(buffer, kHead + kTail);
}

constexpr SwCarryProc kKeepNothing = Carry<0, 0>;
constexpr SwCarryProc kKeepLast = Carry<0, 1>;
constexpr SwCarryProc kKeepLastTwo = Carry<0, 2>;
constexpr SwCarryProc kKeepFirstAndLast = Carry<1, 1>;

bool ProcessNewVertices(GlContext& ctx, SwVertexBuffer& buffer) {
  if (ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    const SwBatchProc shade = ctx.geometry->program.ShadeAndClipVertices;
    CallIfSet(shade, ctx, buffer);
    return shade && !(buffer.clipAnd & SW_CLIP_MASK);
  }
  if (buffer.clipAnd & SW_CLIP_MASK) return false;
  if (ctx.needs->VertexNeeds == 0) return true;
  buffer.transformProcs[buffer.sizeMask](ctx, buffer);
  return !(buffer.userClipAnd & SW_CLIP_MASK);
}

SwBatchProc PrimitiveProc(const GlContext& ctx, const SwVertexBuffer& buffer) {
  if (ctx.geometry->pointQuads && ctx.pipeline->PointQuadProc) return ctx.pipeline->PointQuadProc;
  const bool clipped = ((buffer.clipOr | buffer.userClipOr) & SW_CLIP_MASK) != 0;
  return (clipped ? buffer.renderClippedProcs : buffer.renderProcs)[buffer.mode];
}

}  // namespace

constinit const std::array<SwCarryProc, kPrimitiveModes> kSwCarryProcs{
    kKeepNothing,       // GL_POINTS
    kKeepNothing,       // GL_LINES
    kKeepFirstAndLast,  // GL_LINE_LOOP
    kKeepLast,          // GL_LINE_STRIP
    kKeepNothing,       // GL_TRIANGLES
    kKeepLastTwo,       // GL_TRIANGLE_STRIP
    kKeepFirstAndLast,  // GL_TRIANGLE_FAN
    kKeepNothing,       // GL_QUADS
    kKeepLastTwo,       // GL_QUAD_STRIP
    kKeepFirstAndLast,  // GL_POLYGON
};

void SwCopyVertex(SwVertex& destination, const SwVertex& source) {
  float* const variants = destination.variants;
  const int32_t count = destination.variantCount;
  const int32_t bytes = destination.variantBytes;
  destination = source;
  destination.colorSet = kFrontFace;
  destination.variants = variants;
  destination.variantCount = count;
  destination.variantBytes = bytes;
  if (variants && source.variants) std::memcpy(variants, source.variants, std::min(bytes, source.variantBytes));
}

bool SwDrawBatch(GlContext& ctx, SwVertexBuffer& buffer) {
  buffer.flushCount = buffer.count;
  buffer.newCount = buffer.count - buffer.firstNew;
  if (!ProcessNewVertices(ctx, buffer)) return false;
  CallIfSet(ctx.layerVertices->EmitArrayDrawState, ctx, buffer);
  PrimitiveProc(ctx, buffer)(ctx, buffer);
  return true;
}

void SwFlushBatch(GlContext& ctx, SwVertexBuffer& buffer) {
  buffer.passFlags |= kBatchContinuesLater;
  const bool drawn = SwDrawBatch(ctx, buffer);
  buffer.carryProcs[buffer.mode](ctx, buffer);
  // The passes stop short on a batch that is not drawn, so they have to see its survivors again.
  if (!drawn && !ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) buffer.firstNew = 0;
  buffer.unitDirty = {};
  buffer.passFlags = (buffer.passFlags & ~kBatchContinuesLater) | kBatchContinued;
}

}  // namespace zrv::gl
