/*
 * Executes the array draws in software when no faster entry takes them. State is validated first,
 * since that may replace the entries and decides whether the buffer can be used; then the
 * arguments are checked and the elements are put into ArrayVertexBuffer, transformed and handed to
 * a render procedure picked by mode. An empty optional from the buffering helpers is no GL error:
 * it sends the draw down the element by element path. While arrays are locked, the buffer holds
 * the whole locked range and is reused from draw to draw until the arrays or the current values
 * change.
 */
#include "opengl/core/vertex/array_draw.h"

#include <ranges>

#include "opengl/base/call_if_set.h"
#include "opengl/base/coord_unit_counts.h"
#include "opengl/base/current_context.h"
#include "opengl/base/limits.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/primitive_check.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/vertex/array_validation.h"
#include "opengl/core/vertex/buffer_storage.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/core/vertex/entries.h"
#include "opengl/state/array_state.h"
#include "opengl/state/array_vertices.h"
#include "opengl/state/component_types.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/locked_arrays.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex_flags.h"
#include "opengl/state/vertex_needs.h"
#include "opengl/state/vertex_path_settings.h"

// A draw either fills ArrayVertexBuffer, so that each vertex is transformed once, or goes element by element through
// the immediate entries, which works in every state.

namespace zrv::gl {
namespace {

// Arguments that pass still refuse a draw from an array in a mapped object buffer, which the application may be
// writing, as the layers' own draws do.
bool Refused(const GlContext& ctx, GLenum error) {
  // An argument error is kept as it is; the mapped buffers are only looked at when the arguments
  // pass.
  if (error == GL_NO_ERROR && CoreDrawsFromMappedBuffer(ctx)) error = GL_INVALID_OPERATION;
  if (error != GL_NO_ERROR) IcdSetGlError(error);
  return error != GL_NO_ERROR;
}

bool Rejects(uint32_t clipCodes) { return (clipCodes & SW_CLIP_MASK) != 0; }
// A bit that survives the AND is set in every vertex, so all of them lie beyond the same plane and
// nothing can show. One vertex beyond the left plane and one beyond the right leave an AND of 0
// and are not rejected. The codes cover the whole buffer, so with locked arrays they speak for the
// locked range and not just for the drawn part.
bool IsWhollyOutside(const SwVertexBuffer& buffer) { return Rejects(buffer.clipAnd | buffer.userClipAnd); }
// A bit in the OR means that at least one vertex is outside, which may be one that the current
// draw does not use. That costs a clipped render procedure but does not change the picture.
bool NeedsClipping(const SwVertexBuffer& buffer) { return Rejects(buffer.clipOr | buffer.userClipOr); }

bool HardwareTransforms(const GlContext& ctx) {
  return ctx.vertexPathSettings->FastTclEnabled && !ctx.path->SoftwareTransformActive;
}

// Validates. True when that may have installed a faster entry for the command, which should then have the call.
bool ValidationFavoursLayer(GlContext& ctx) {
  // The call to CoreValidateIfPending stands first because it must run in every case; the other
  // two tests read the state that it leaves.
  return CoreValidateIfPending(ctx) && ctx.generation > 1 && HardwareTransforms(ctx);
}

// While the hardware transforms, the software pipeline's procedures are out of date.
bool CanUseBuffer(const GlContext& ctx) {
  return !(ctx.arrays->ArrayFlags & (ARRAY_FLAG_PER_ELEMENT | ARRAY_FLAG_NO_VERTEX)) && !HardwareTransforms(ctx) &&
         !CoreArraysNeedEdgeFlags(ctx);
}

// The second generation sends q only for the units that need it.
void FindProjectiveUnits(const GlContext& ctx, SwVertexBuffer& buffer) {
  const VertexArrayState& arrays = *ctx.arrays;
  for (uint32_t unit = 0; unit < ctx.coordUnitCounts->MaxTextureCoordUnits; ++unit) {
    const uint32_t slot = kTexCoordArray + unit;
    // An enabled array brings its own q only if it has all the components; with fewer, q is 1. For
    // a disabled array the current q decides, so a glTexCoord4f with q 2 marks the unit.
    const bool hasQ = HasBit(arrays.EnabledArrays, slot) ? arrays.ArrayRecords[slot].size == kMaxComponents
                                                         : ctx.current->texCoords[unit][kW] != 1.0f;
    // A unit whose slot is not active is marked false, which also wipes what an earlier fill left
    // there.
    buffer.unitQNotOne[unit] = HasBit(arrays.ActiveArrayMask, slot) && hasQ;
  }
}

bool FillBuffer(GlContext& ctx, int32_t first, int32_t count) {
  VertexArrayState& arrays = *ctx.arrays;
  SwVertexBuffer& buffer = ctx.arrayVertices->ArrayVertexBuffer;
  // Nothing has been changed yet when the room cannot be had, so the caller can still draw element
  // by element.
  if (!SwReserveVertexBuffer(ctx, buffer, count)) return false;

  buffer.firstNew = buffer.finished = 0;
  buffer.count = buffer.newCount = count;
  buffer.sizeMask = arrays.VertexSizeIndex;
  buffer.passFlags = 0;
  buffer.unitDirty = {};
  // The transform procedures gather the codes of this fill, so those of the previous one must go
  // first.
  buffer.ResetClipCodes();
  // Element `first` lands in vertex 0. The draws rely on this when they turn element numbers into
  // vertex numbers.
  arrays.ElementRangeEmitter(ctx, 0, first, count);
  buffer.arrayTransformProcs[buffer.sizeMask](ctx, buffer);
  if (ctx.generation == 2) FindProjectiveUnits(ctx, buffer);

  // The second stage is skipped if the first already found every vertex beyond one plane, or if
  // nothing asks for more than the position work.
  if (!Rejects(buffer.clipAnd) && ctx.needs->VertexNeeds != 0) {
    buffer.transformProcs[buffer.sizeMask](ctx, buffer);
  } else {
    // The second stage did not run, so IsWhollyOutside must judge by clipAnd alone.
    buffer.userClipAnd = 0;
  }
  CallIfSet(ctx.layerVertices->EmitArrayDrawState, ctx, buffer);
  return true;
}

// Fills the buffer with the whole locked range, or keeps it if it still holds. The current values
// count too, because a disabled array takes its data from them: a glColor between two draws forces
// a refill.
bool FillLockedRange(GlContext& ctx) {
  VertexArrayState& arrays = *ctx.arrays;
  CurrentAttributes& lockedWith = ctx.lockedArrays->lockedWith;
  if (!(arrays.ArrayFlags & ARRAY_FLAG_LOCKED_STALE) && lockedWith == *ctx.current) return true;
  if (!FillBuffer(ctx, arrays.LockFirst, arrays.LockCount)) return false;
  // Marked fresh only after the fill succeeded, so a failure leaves the range stale and the next
  // draw tries again.
  arrays.ArrayFlags &= ~ARRAY_FLAG_LOCKED_STALE;
  lockedWith = *ctx.current;
  return true;
}

// Sees to it that the buffer holds the elements, and answers the element in its first vertex. Nothing when they lie
// outside the locked range or there is no room for them.
std::optional<int32_t> BufferElements(GlContext& ctx, IndexRange elements) {
  const VertexArrayState& arrays = *ctx.arrays;
  // Element numbers are held in 32 signed bits from here on; a range that goes beyond them is left
  // to the other path.
  if (!RangeFits(elements.minimum, elements.span, INT32_MAX)) return std::nullopt;
  const auto first = static_cast<int32_t>(elements.minimum);
  if (!(arrays.ArrayFlags & ARRAY_FLAG_LOCKED)) {
    return FillBuffer(ctx, first, static_cast<int32_t>(elements.span)) ? std::optional(first) : std::nullopt;
  }
  // With a lock from element 10 over 20 elements, elements 12 to 21 start at offset 2, span 10 and
  // fit. The answer is then 10 and not 12, because vertex 0 holds the first locked element.
  const bool locked = first >= arrays.LockFirst && RangeFits(first - arrays.LockFirst, elements.span, arrays.LockCount);
  return locked && FillLockedRange(ctx) ? std::optional(arrays.LockFirst) : std::nullopt;
}

template <typename Elements>
void DrawOneByOne(const GlContext& ctx, GLenum mode, const Elements& elements) {
  ctx.immediate->glBegin(mode);
  for (const auto element : elements) ctx.immediate->glArrayElement(static_cast<GLint>(element));
  ctx.immediate->glEnd();
}

void DrawBufferedIndices(GlContext& ctx, GLenum mode, const IndexList& list, int32_t firstBuffered) {
  SwVertexBuffer& buffer = ctx.arrayVertices->ArrayVertexBuffer;
  if (IsWhollyOutside(buffer)) return;

  OwnedArray<GLuint> widened;
  // The render procedures take 32-bit indices, so GL_UNSIGNED_INT is passed on in place and
  // narrower types are copied. The list is never empty here, so an empty `widened` means that no
  // copy was made.
  if (list.type != GL_UNSIGNED_INT) {
    if (!widened.Allocate(list.count)) return IcdSetGlError(GL_OUT_OF_MEMORY);
    CoreCopyIndices32(widened.data(), list, 0);
  }
  buffer.mode = mode;
  // Added to an index, this gives its vertex. If the buffer begins at element 100, `first` is -100
  // and index 102 means vertex 2.
  buffer.first = -firstBuffered;
  buffer.flushCount = buffer.count;
  const SwIndexedBatchProc* procs =
      NeedsClipping(buffer) ? buffer.indexedRenderClippedProcs : buffer.indexedRenderProcs;
  procs[mode](ctx, buffer, static_cast<int32_t>(list.count),
              widened.empty() ? static_cast<const GLuint*>(list.indices) : widened.data());
}

// Without a lock or a promised range, the indices may be too sparse to be worth filling a buffer for.
std::optional<int32_t> BufferIndexedElements(GlContext& ctx, const IndexList& list,
                                             std::optional<ElementBounds> bounds) {
  const bool locked = ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED;
  // Tested before the indices are scanned, since the scan reads the whole list and would be wasted
  // if the buffer cannot be used.
  if (!CanUseBuffer(ctx) || (!locked && !bounds)) return std::nullopt;
  const IndexRange used = CoreIndexRangeOf(list);
  // An application may break its promise. Bounds of 0 to 9 with an index of 5000 would otherwise
  // make the buffer grow to fit it; such a draw goes element by element.
  if (!locked && (used.minimum < bounds->start || used.minimum + used.span - 1 > bounds->end)) return std::nullopt;
  return BufferElements(ctx, used);
}

void DrawIndexed(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices,
                 std::optional<ElementBounds> bounds = std::nullopt) {
  // A count of zero draws nothing, but only after the checks, so a bad mode or type still raises
  // its error. Past this line the list has at least one index, which the range arithmetic in
  // BufferIndexedElements needs.
  if (Refused(ctx, CheckIndexedDraw(mode, count, type, bounds.value_or(ElementBounds{}))) || count == 0) return;
  const IndexList list{type, indices, static_cast<size_t>(count)};
  if (const auto firstBuffered = BufferIndexedElements(ctx, list, bounds)) {
    return DrawBufferedIndices(ctx, mode, list, *firstBuffered);
  }
  list.Visit([&](auto elements) { DrawOneByOne(ctx, mode, elements); });
}

}  // namespace

void CoreDrawArrayVertices(GlContext& ctx, SwVertexBuffer& buffer, GLenum mode) {
  if (IsWhollyOutside(buffer)) return;
  buffer.mode = mode;
  (NeedsClipping(buffer) ? buffer.renderClippedProcs : buffer.renderProcs)[mode](ctx, buffer);
}

void CoreDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  // Asks the table again, because validation may have changed the entry since the application's
  // call came in.
  if (ValidationFavoursLayer(ctx)) return ctx.immediate->glDrawArrays(mode, first, count);
  if (Refused(ctx, CheckArrayDraw(mode, first, count)) || count == 0) return;

  const IndexRange elements{static_cast<uint32_t>(first), static_cast<uint64_t>(count)};
  const auto firstBuffered = CanUseBuffer(ctx) ? BufferElements(ctx, elements) : std::nullopt;
  // The end is computed unsigned: two non-negative 32-bit integers add up to less than 2^32, so
  // the sum cannot wrap.
  if (!firstBuffered) return DrawOneByOne(ctx, mode, std::views::iota(elements.minimum, elements.minimum + count));

  SwVertexBuffer& buffer = ctx.arrayVertices->ArrayVertexBuffer;
  // Zero after a fresh fill. With a lock that starts at element 10, a draw from element 14 begins
  // at vertex 4.
  buffer.first = first - *firstBuffered;
  buffer.flushCount = count;
  CoreDrawArrayVertices(ctx, buffer, mode);
}

void CoreDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (RefusedInsidePrimitive(ctx)) return;
  if (ValidationFavoursLayer(ctx)) return ctx.immediate->glDrawElements(mode, count, type, indices);
  DrawIndexed(ctx, mode, count, type, indices);
}

void CoreDrawRangeElementsEXT(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  // The bounds are only a hint that lets DrawIndexed fill the buffer without a lock.
  if (CorePrepareState(ctx)) DrawIndexed(ctx, mode, count, type, indices, ElementBounds{start, end});
}

void CoreDrawElementArrayZRV(GLenum mode, GLsizei count) {
  GlContext& ctx = CurrentContext();
  const ArrayRecord* elements = EnabledElementArray(*ctx.arrays);
  if (!elements) return IcdSetGlError(GL_INVALID_OPERATION);
  if (CorePrepareState(ctx)) DrawIndexed(ctx, mode, count, elements->type, elements->pointer);
}

void CoreDrawRangeElementArrayZRV(GLenum mode, GLuint start, GLuint end, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (!CorePrepareState(ctx)) return;
  const ArrayRecord* elements = EnabledElementArray(*ctx.arrays);
  if (!elements) return CoreDrawArrays(mode, 0, count);
  DrawIndexed(ctx, mode, count, elements->type, elements->pointer, ElementBounds{start, end});
}

void CoreMultiDrawArraysEXT(GLenum mode, const GLint* first, const GLsizei* count, GLsizei primitiveCount) {
  GlContext& ctx = CurrentContext();
  // The primitive count stands in for an element count, so one check covers the mode and a
  // negative number of primitives. Zero primitives return before it and raise no error, even for a
  // bad mode.
  if (primitiveCount == 0 || Refused(ctx, CheckArrayDraw(mode, 0, primitiveCount)) || RefusedInsidePrimitive(ctx))
    return;
  if (CoreValidateIfPending(ctx)) return ctx.immediate->glMultiDrawArraysEXT(mode, first, count, primitiveCount);
  for (GLsizei i = 0; i < primitiveCount; ++i) {
    // Goes through the table, so each run gets its own checks and whatever entry is installed.
    // Runs with a count of zero or less are passed over without an error.
    if (count[i] > 0) ctx.immediate->glDrawArrays(mode, first[i], count[i]);
  }
}

void CoreMultiDrawElementsEXT(GLenum mode, const GLsizei* count, GLenum type, const void* const* indices,
                              GLsizei primitiveCount) {
  GlContext& ctx = CurrentContext();
  if (primitiveCount == 0 || Refused(ctx, CheckIndexedDraw(mode, primitiveCount, type)) || RefusedInsidePrimitive(ctx))
    return;
  // After validation the whole command is issued again, so that an entry installed for it gets all
  // the primitives at once.
  if (CoreValidateIfPending(ctx))
    return ctx.immediate->glMultiDrawElementsEXT(mode, count, type, indices, primitiveCount);
  for (GLsizei i = 0; i < primitiveCount; ++i) {
    if (count[i] > 0) ctx.immediate->glDrawElements(mode, count[i], type, indices[i]);
  }
}

void InstallArrayDrawEntries(DispatchTable& table) {
  table.glArrayElement = table.glArrayElementEXT = CoreArrayElement;
  table.glDrawArrays = table.glDrawArraysEXT = CoreDrawArrays;
  table.glDrawElements = CoreDrawElements;
  table.glDrawRangeElements = CoreDrawRangeElementsEXT;
  table.glDrawElementArrayZRV = CoreDrawElementArrayZRV;
  table.glDrawRangeElementArrayZRV = CoreDrawRangeElementArrayZRV;
  table.glMultiDrawArraysEXT = CoreMultiDrawArraysEXT;
  table.glMultiDrawElementsEXT = CoreMultiDrawElementsEXT;
}

}  // namespace zrv::gl
