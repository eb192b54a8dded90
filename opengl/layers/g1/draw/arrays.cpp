/*
 * Checks an array draw, cuts it into pieces that the buffers can hold, and hands each piece to the
 * engine. Both entry points record errors and prepare state first, go to the core while software
 * transforms, and otherwise drop vertices that complete no primitive. PrepareEngineDraw then
 * refreshes the shared array format and decides between the engine and sending element by element.
 * Runs and index lists are cut by recursion, and a piece that G1EmitArrayDraw refuses is also sent
 * by element.
 */
#include "opengl/layers/g1/draw/arrays.h"

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/primitive.h"
#include "opengl/layers/g1/draw/primitive_state.h"
#include "opengl/layers/g1/draw/rows.h"
#include "opengl/layers/g1/state/emit.h"
#include "opengl/layers/g1/validate/draw_paths.h"
#include "opengl/layers/g1/validate/validate.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/path_state.h"
#include "opengl/state/staging_state.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kLongestRun = 0xFC00;
constexpr uint64_t kShortIndexSpan = UINT16_MAX + 1;
constexpr uint32_t kCurrentValueAllowance = 50;  // Words of the data buffer.
// What any fresh stream can take, for the time before a flush has measured one.
constexpr uint32_t kAssuredIndices = kCommandBufferBytes / kWordBytes;
// With more elements than this for each index, copying the range costs more than sending the vertices one by one.
constexpr uint64_t kSparseRange = 4;
// A locked range may be far larger for its indices, because its copy in the data buffer can serve
// later draws.
constexpr uint64_t kSparseLockedRange = 400;

const G1ArrayFormat& FormatOf(const GlContext& ctx) { return G1(ctx).draw.arrays; }

// False, with the error recorded, when the command is to have no effect.
bool Accept(GlContext& ctx, GLenum error) {
  // The mapped buffer is looked at only when the arguments are good, so an argument error is the
  // one reported.
  if (error == GL_NO_ERROR && CoreDrawsFromMappedBuffer(ctx)) error = GL_INVALID_OPERATION;
  if (error == GL_NO_ERROR) return CorePrepareState(ctx);
  IcdSetGlError(error);
  return false;
}

// Arrays have no q here, but a current value may.
void UpdateOutputFormat(GlContext& ctx) {
  for (const G1ArraySource& source : FormatOf(ctx).sources) {
    if (!IsTexCoordSource(source.slot)) continue;
    // Coordinates from an array count as having a q of 1. The word is also reset to 0, so that a q
    // from an earlier draw does not linger.
    const bool hasQ = source.origin == G1ArraySource::Origin::kCurrentValue && source.array->currentPointer[kW] != 1.0f;
    ctx.staging->descriptors[source.slot].changeWord = hasQ ? kLongFormSeen : 0;
  }
  G1EmitTclOutputFormat(ctx);
}

// False when the elements have to go through the immediate entries.
bool PrepareEngineDraw(GlContext& ctx, GLenum mode) {
  if (FormatOf(ctx).stale || ctx.arrays->VertexFormatChanged) G1SetupArrayFormats(ctx);
  // The engine's nearest primitive for a loop is an open strip, which would lack the closing edge.
  if (!FormatOf(ctx).allowed || mode == GL_LINE_LOOP || ctx.staging->G1UnfilledEdgeFlags) return false;
  if (!G1DrawsUnchanged(ctx, mode) || G1NeedsSoftware(ctx, mode)) return false;

  if (G1(ctx).derived.texGen.anyCoordinates) UpdateOutputFormat(ctx);
  if (IsLineMode(mode)) G1SetLineStippleMode(ctx, StippledKindOf(mode));
  return true;
}

// The product is taken in 64 bits, so a huge span cannot wrap. Eight words from arrays and 1000
// elements need 4 * (8000 + 50) = 32200 bytes, with four-byte words.
bool FitsDataBuffer(const GlContext& ctx, uint64_t elements) {
  return kWordBytes * (FormatOf(ctx).wordsFromArrays * elements + kCurrentValueAllowance) < Hw(ctx).data->ceilingBytes;
}

void DrawRun(GlContext& ctx, GLenum mode, uint32_t first, uint32_t count) {
  uint32_t limit = count;
  while (limit > 0 && !FitsDataBuffer(ctx, limit)) limit /= 2;
  limit = std::min(limit, kLongestRun);

  // Each chunk comes back to DrawRun and sees to its own fallback. The fallback below sends the
  // whole count, so false must mean that nothing has been drawn yet.
  const auto drawChunk = [&](uint32_t start, uint32_t length) { DrawRun(ctx, mode, first + start, length); };
  const bool drawn =
      limit == count ? G1EmitArrayDraw(ctx, mode, {first, count}) : HwDrawInChunks(mode, count, limit, drawChunk);
  if (!drawn) HwDrawArraysByElement(ctx, mode, first, count);
}

struct ElementRange {
  IndexRange range;
  bool sparse = false;
};

// The elements that the engine is to be given for the list.
ElementRange RangeFor(const GlContext& ctx, const IndexList& list) {
  const bool copies = FormatOf(ctx).wordsFromArrays != 0;
  // With nothing to copy, only the span of the indices matters, and types shorter than 32 bits
  // cannot exceed it, so the list is not scanned.
  if (!copies && list.type != GL_UNSIGNED_INT) return {};

  const IndexRange used = CoreIndexRangeOf(list);
  if (!copies) return {used};
  const IndexRange locked{static_cast<uint32_t>(ctx.arrays->LockFirst), static_cast<uint64_t>(ctx.arrays->LockCount)};
  // The minimum is compared first, because the unsigned subtraction would wrap for an element
  // before the lock.
  const bool inLocked = (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) && used.minimum >= locked.minimum &&
                        RangeFits(used.minimum - locked.minimum, used.span, locked.span);
  // The whole locked range is taken, even if the list uses little of it. With 1000 elements
  // locked, three indices pass (400 * 3 = 1200), but two make the draw sparse.
  if (inLocked && locked.span <= kShortIndexSpan && FitsDataBuffer(ctx, locked.span)) {
    return {locked, locked.span > kSparseLockedRange * list.count};
  }
  // For example, 300 indices may spread over 1200 elements; at 1201 they go one by one.
  return {used, used.span > kSparseRange * list.count};
}

// DrawList, TryDrawList and DrawInChunks call one another, so range and sparseness are judged
// afresh for every piece.
void DrawList(GlContext& ctx, GLenum mode, const IndexList& list);

bool DrawInChunks(GlContext& ctx, GLenum mode, const IndexList& list, uint32_t limit) {
  return HwDrawInChunks(mode, static_cast<uint32_t>(list.count), limit,
                        [&](uint32_t first, uint32_t count) { DrawList(ctx, mode, HwSublist(list, first, count)); });
}

bool TryDrawList(GlContext& ctx, GLenum mode, const IndexList& list) {
  const uint32_t indexLimit = std::max(ctx.commands->PrimitiveBudget, kAssuredIndices);
  if (list.count > indexLimit) return DrawInChunks(ctx, mode, list, indexLimit);

  const auto [range, sparse] = RangeFor(ctx, list);
  if (sparse) return false;
  if (range.span <= kShortIndexSpan && FitsDataBuffer(ctx, range.span)) return G1EmitArrayDraw(ctx, mode, range, &list);
  // The indices of a mesh mostly stay near their neighbours, so a part of the list needs a part of the range.
  return DrawInChunks(ctx, mode, list, static_cast<uint32_t>(list.count / 2));
}

void DrawList(GlContext& ctx, GLenum mode, const IndexList& list) {
  if (!TryDrawList(ctx, mode, list)) HwDrawElementsByElement(ctx, mode, list);
}

}  // namespace

void G1DrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (!Accept(ctx, CheckArrayDraw(mode, first, count))) return;
  if (ctx.path->SoftwareTransformActive) return CoreDrawArrays(mode, first, count);

  const uint32_t whole = HwWholePrimitives(mode, count);
  if (whole == 0) return;
  PrepareEngineDraw(ctx, mode) ? DrawRun(ctx, mode, first, whole) : HwDrawArraysByElement(ctx, mode, first, whole);
}

void G1DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (!Accept(ctx, CheckIndexedDraw(mode, count, type))) return;
  if (ctx.path->SoftwareTransformActive) return CoreDrawElements(mode, count, type, indices);

  const IndexList list{type, indices, HwWholePrimitives(mode, count)};
  if (list.count == 0) return;
  PrepareEngineDraw(ctx, mode) ? DrawList(ctx, mode, list) : HwDrawElementsByElement(ctx, mode, list);
}

}  // namespace zrv::gl
