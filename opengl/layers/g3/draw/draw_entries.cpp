#include "opengl/layers/g3/draw/draw_entries.h"

#include <algorithm>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/context/state_change.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/object_buffer.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/common/array_draws.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/fast_paths.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/draw/staging.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/stream_renderers.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/path_draw_entries.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dirty_bit_a.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

enum Layout : uint8_t { kPacketLayout = 0, kStreamLayout = 1 };

constexpr uint32_t kMaxStreamedVertices = 0xFC00;
constexpr uint64_t kSparseFactor = 400;
constexpr uint32_t kChunkUnit = 12;  // whole lines, triangles and quads, and an even number of a strip's triangles

StreamLayout& LayoutOf(GlContext& ctx) { return G3(ctx).arrayStreams->layout; }
bool Locked(const GlContext& ctx) { return (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) != 0; }

// A draw of locked arrays, or of arrays that the engine could read in place, or without a fast path, is streamed.
Layout SingleDrawLayout(const GlContext& ctx) {
  return Locked(ctx) || ctx.arrays->ObjectSourcedArrays != 0 || G3(ctx).paths->arrayFormatIndex == kArrayFormatNone
             ? kStreamLayout
             : kPacketLayout;
}

uint32_t ClassOf(const GlContext& ctx, GLenum mode) {
  return static_cast<uint32_t>(G3PrimitiveClassOf(ctx, mode, PointEmulation::kSmooth));
}

void SetModeState(GlContext& ctx, GLenum mode) {
  if (G3(ctx).emulationUnit != kNoEmulationUnit && ctx.layerVertices->SetPrimitiveModeState) {
    ctx.layerVertices->SetPrimitiveModeState(ctx, mode);
  }
}

// The packet layout's stream words go out when they were overwritten; the array streams are then sent again.
void SendStaleLayout(GlContext& ctx, Layout layout) {
  if (layout == kStreamLayout) return;  // the streamed draws send theirs with each draw packet
  bool& stale = G3(ctx).streamLayoutChanged[1];
  if (!stale) return;
  G3EmitStreamControl(ctx);
  stale = false;
  G3(ctx).streamLayoutChanged[0] = true;
}

enum class Prologue { kDraw, kDone };

// Validation, the layout and the primitive class, in line with the call. `again` re-enters through the table after
// validation; `software` hands the call to the software pipeline's command.
template <typename Again, typename Software>
Prologue BringInLine(GlContext& ctx, Layout layout, GLenum mode, Again again, Software software) {
  ValidationState& validation = *ctx.validation;
  StreamLayout& streams = LayoutOf(ctx);
  if (validation.BeginMode == BeginState::kInsidePrimitive) {
    IcdSetGlError(GL_INVALID_OPERATION);
    return Prologue::kDone;
  }
  // A mode without a primitive code is refused by the checks that follow.
  if (mode > GL_POLYGON) return Prologue::kDraw;
  if (validation.BeginMode == BeginState::kNeedsValidation) {
    streams.layout = layout;
    streams.primitiveClass = ClassOf(ctx, mode);
    CoreValidateIfPending(ctx);
    validation.BeginMode = BeginState::kOutside;
    if (ctx.path->SoftwareTransformActive) {
      software();
    } else {
      again();  // validation may have put another entry there
    }
    return Prologue::kDone;
  }
  const uint32_t primitiveClass = ClassOf(ctx, mode);
  if (streams.layout != layout || streams.primitiveClass != primitiveClass) {
    streams.classRevalidation = true;
    streams.layout = layout;
    streams.primitiveClass = primitiveClass;
    validation.ValidateProc(ctx);
    streams.classRevalidation = false;
  }
  SendStaleLayout(ctx, layout);
  return Prologue::kDraw;
}

// The checks of a single draw, after validation, as the front end makes them. False when nothing is to be drawn.
bool ArraysAccepted(GLenum mode, GLint first, GLsizei count) {
  if (const GLenum error = CheckArrayDraw(mode, first, count); error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return false;
  }
  return count != 0;
}

bool ElementsAccepted(GLenum mode, GLsizei count, GLenum type) {
  if (count < 0) {
    IcdSetGlError(GL_INVALID_VALUE);
    return false;
  }
  if (count == 0) return false;
  if (mode > GL_POLYGON || !IsIndexType(type)) {
    IcdSetGlError(GL_INVALID_ENUM);
    return false;
  }
  return true;
}

// An array in a mapped object buffer cannot be read while the application writes it.
bool RefusedForMappedBuffer(GlContext& ctx) {
  if (!CoreDrawsFromMappedBuffer(ctx)) return false;
  IcdSetGlError(GL_INVALID_OPERATION);
  return true;
}

bool FastPathApplies(const GlContext& ctx) {
  return !Locked(ctx) && ctx.arrays->ObjectSourcedArrays == 0 && G3(ctx).paths->arrayFormatIndex != kArrayFormatNone;
}

// glArrayElement writes its packets among the immediate entries' own, which only the direct path has; arrays in
// object buffers are not read by the processor. A layout chosen before a pending validation may be stale.
bool ElementFastPathApplies(const GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  return ctx.validation->BeginMode != BeginState::kNeedsValidation && !ctx.path->SoftwareTransformActive &&
         !paths.vertexBufferPathActive && ctx.arrays->ObjectSourcedArrays == 0;
}

// Through glBegin, each element's immediate entries and glEnd.
void DrawArraysByElement(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  ctx.immediate->glBegin(mode);
  CoreArrayElementLoops[kLoopAnything](ctx, first, first + count);
  ctx.immediate->glEnd();
}

// A chunk of whole primitives that leaves room for the strip overlap; 0 when none is larger than the overlap.
uint32_t ChunkOf(uint64_t fit, const PrimitiveShape& shape) {
  const uint64_t chunk = fit / kChunkUnit * kChunkUnit;
  return chunk > kChunkUnit + shape.overlap ? static_cast<uint32_t>(chunk - kChunkUnit) : 0;
}

void StreamArrays(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  count = HwWholePrimitives(mode, count);
  if (count == 0) return;
  StreamLayout& layout = LayoutOf(ctx);
  if (!layout.pathAvailable) return DrawArraysByElement(ctx, mode, first, count);
  SetModeState(ctx, mode);

  const VertexArrayState& arrays = *ctx.arrays;
  if (Locked(ctx) && (arrays.LockFirst != first || static_cast<uint32_t>(arrays.LockCount) != count)) {
    // Another range than the locked one is drawn as a draw of its own.
    const uint32_t savedFirst = layout.rangeFirst, savedCount = layout.rangeCount;
    layout.rangeFirst = static_cast<uint32_t>(first);
    layout.rangeCount = count;
    ctx.arrays->ArrayFlags &= ~ARRAY_FLAG_LOCKED;
    StreamArrays(ctx, mode, first, count);
    ctx.arrays->ArrayFlags |= ARRAY_FLAG_LOCKED;
    layout.rangeFirst = savedFirst;
    layout.rangeCount = savedCount;
    return;
  }
  layout.rangeFirst = static_cast<uint32_t>(first);
  layout.rangeCount = count;

  const uint64_t capacity = G3StreamCapacity(ctx);
  const uint64_t need = layout.fixedDwords + uint64_t{layout.rangeCount} * layout.vertexDwords;
  if (need * kWordBytes <= capacity && count <= kMaxStreamedVertices) {
    layout.indexOffset = static_cast<uint32_t>(need);
    CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
    if (!G3StreamDrawArrays(ctx, mode, count)) DrawArraysByElement(ctx, mode, first, count);
    return;
  }

  // Chunks of whole primitives, each its own draw; what must reach back to its first vertex cannot be cut.
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  uint64_t c = count;
  while (c > 0 && capacity <= (layout.fixedDwords + layout.vertexDwords * c) * kWordBytes) c /= 2;
  const uint32_t chunk = ChunkOf(std::min<uint64_t>(c, kMaxStreamedVertices), shape);
  if (shape.anchored || chunk == 0) return DrawArraysByElement(ctx, mode, first, count);
  for (uint32_t left = count; left > shape.overlap;) {
    const uint32_t n = std::min(left, chunk);
    StreamArrays(ctx, mode, first, n);
    first += n - shape.overlap;
    left -= n - shape.overlap;
  }
}

void StreamElements(GlContext& ctx, GLenum mode, IndexList list) {
  list.count = HwWholePrimitives(mode, static_cast<uint32_t>(list.count));
  if (list.count == 0) return;
  SetModeState(ctx, mode);
  StreamLayout& layout = LayoutOf(ctx);
  layout.indices32 = list.type == GL_UNSIGNED_INT;
  bool sparse = false;
  if (Locked(ctx)) {
    layout.rangeFirst = static_cast<uint32_t>(ctx.arrays->LockFirst);
    layout.rangeCount = static_cast<uint32_t>(ctx.arrays->LockCount);
    sparse = layout.rangeCount > kSparseFactor * list.count;
    layout.indices32 = layout.indices32 && layout.rangeCount > kLargestShortIndex;
  } else if (layout.vertexDwords != 0) {
    const IndexRange range = CoreIndexRangeOf(list);
    layout.rangeFirst = range.minimum;
    layout.rangeCount = static_cast<uint32_t>(std::min<uint64_t>(range.span, UINT32_MAX));
    layout.indices32 = layout.indices32 && layout.rangeCount > kLargestShortIndex;
  } else {
    layout.rangeFirst = layout.rangeCount = 0;
  }

  const uint64_t capacity = G3StreamCapacity(ctx);
  const uint64_t need = uint64_t{layout.rangeCount} * layout.vertexDwords + layout.fixedDwords;
  if (!layout.pathAvailable || need * kWordBytes > capacity || sparse) {
    return CoreEmitIndexedVertices(ctx, mode, list);
  }
  const uint32_t indexBytes = layout.indices32 ? 4 : 2;
  const uint64_t indexWords = layout.indices32 ? list.count : (list.count + 1) / 2;
  if ((need + indexWords) * kWordBytes > capacity || list.count > kG3MaxElementsPerDraw) {
    const PrimitiveShape& shape = PrimitiveCheckTable[mode];
    const uint64_t fit = (capacity - need * kWordBytes) / indexBytes;
    const uint32_t chunk = ChunkOf(std::min<uint64_t>(fit, kG3MaxElementsPerDraw), shape);
    if (shape.anchored || chunk == 0) return CoreEmitIndexedVertices(ctx, mode, list);
    for (size_t at = 0, left = list.count; left > shape.overlap;) {
      const size_t n = std::min<size_t>(left, chunk);
      StreamElements(ctx, mode, HwSublist(list, at, n));
      at += n - shape.overlap;
      left -= n - shape.overlap;
    }
    return;
  }
  layout.indexOffset = static_cast<uint32_t>(need);
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  if (!G3StreamDrawElements(ctx, mode, list)) CoreEmitIndexedVertices(ctx, mode, list);
}

// Short or int indices that lie whole in an object buffer, which the engine reads in place.
bool ElementsReadInPlace(const GlContext& ctx, const ArrayRecord& elements, const IndexList& list) {
  if (!HasBit(ctx.arrays->ObjectSourcedArrays, kElementArray) || elements.objectBuffer == nullptr) return false;
  if (list.type == GL_UNSIGNED_BYTE || !elements.objectBuffer->HasBlock()) return false;
  const uint64_t bytes = uint64_t{list.count} * (list.type == GL_UNSIGNED_INT ? 4 : 2);
  return elements.objectOffset + bytes <= elements.objectBuffer->Size();
}

// The element array drawn by the engine from its object buffer. The engine takes its indices as they are, so the copied
// range of the arrays begins at their first element; a draw whose range the stream cannot hold, or that is too long for
// one packet and cannot be cut, is streamed as glDrawElements streams it, with its indices copied.
void StreamElementArray(GlContext& ctx, GLenum mode, IndexList list, const ArrayRecord& elements, uint32_t address) {
  StreamLayout& layout = LayoutOf(ctx);
  layout.indices32 = list.type == GL_UNSIGNED_INT;
  layout.rangeFirst = 0;
  layout.rangeCount = 0;
  if (layout.vertexDwords != 0) {
    const IndexRange range = CoreIndexRangeOf(list);
    layout.rangeCount = static_cast<uint32_t>(std::min<uint64_t>(range.minimum + range.span, UINT32_MAX));
  }
  const uint64_t capacity = G3StreamCapacity(ctx);
  const uint64_t need = uint64_t{layout.rangeCount} * layout.vertexDwords + layout.fixedDwords;
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  if (!layout.pathAvailable || need * kWordBytes > capacity || (list.count > kG3MaxElementsPerDraw && shape.anchored)) {
    return StreamElements(ctx, mode, list);
  }
  SetModeState(ctx, mode);
  if (list.count > kG3MaxElementsPerDraw) {
    const uint32_t chunk = ChunkOf(kG3MaxElementsPerDraw, shape);
    const uint32_t indexBytes = list.type == GL_UNSIGNED_INT ? 4 : 2;
    for (size_t at = 0, left = list.count; left > shape.overlap;) {
      const size_t n = std::min<size_t>(left, chunk);
      StreamElementArray(ctx, mode, HwSublist(list, at, n), elements, address + static_cast<uint32_t>(at) * indexBytes);
      at += n - shape.overlap;
      left -= n - shape.overlap;
    }
    return;
  }
  layout.indexOffset = static_cast<uint32_t>(need);
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  if (!G3StreamDrawElementArray(ctx, mode, static_cast<uint32_t>(list.count), list.type, address)) {
    return StreamElements(ctx, mode, list);
  }
  // The engine reads the buffer when it gets to the draw: a map must wait for that.
  if (VideoMemoryRecord* memory = elements.objectBuffer->videoRecord) KifAttachFence(*memory, KifCurrentFence(ctx));
}

// Unfilled polygons show their edge flags, which only the immediate entries send.
bool EdgeFlagsShow(const GlContext& ctx, GLenum mode) {
  return G3(ctx).paths->polygonModeUnfilled && HasBit(ctx.arrays->EnabledArrays, kEdgeFlagArray) &&
         (mode == GL_TRIANGLES || mode == GL_QUADS || mode == GL_POLYGON);
}

// Patches are made of triangles by the staging path, which the immediate entries take.
bool PatchDraw(const GlContext& ctx, GLenum mode) {
  return G3(ctx).paths->curvettaActive &&
         (mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN);
}

// What the immediate entries draw of a draw of unfilled polygons or patches: they hand it whole to the processor
// where the card cannot draw it.
bool TakesImmediateEntries(const GlContext& ctx, GLenum mode) {
  return PatchDraw(ctx, mode) || EdgeFlagsShow(ctx, mode) || G3PrimitiveNeedsProcessor(ctx, mode);
}

// After a draw that the immediate entries handed to the processor, the next is offered to the card again, as the
// pipeline's glBegin offers the primitive after one that it took; an array draw does not pass through that glBegin.
void OfferNextDrawToCard(GlContext& ctx) {
  SwGeometryState& geometry = *ctx.geometry;
  if (!geometry.PolygonFallback) return;
  geometry.PolygonFallback = false;
  CoreMarkDirty(ctx, DirtyBitA::kGeneral);
}

// The variants take the immediate entries where the state asks; smooth faces, sprites, faded points and outlines
// under stencils apart may ask it of any entry.
template <bool kVariant>
bool HandsToImmediateEntries(const GlContext& ctx, GLenum mode) {
  return (kVariant || G3SmoothFacesNeedProcessor(ctx, mode) || G3SpritesNeedProcessor(ctx, mode) ||
          G3FadedPointsNeedProcessor(ctx, mode) || G3StencilledOutlinesNeedProcessor(ctx, mode)) &&
         TakesImmediateEntries(ctx, mode);
}

template <bool kVariant>
void DrawArraysEntry(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  const Layout layout = SingleDrawLayout(ctx);
  const auto again = [&] { ctx.immediate->glDrawArrays(mode, first, count); };
  const auto software = [&] { CoreDrawArrays(mode, first, count); };
  if (BringInLine(ctx, layout, mode, again, software) == Prologue::kDone) return;
  if (!ArraysAccepted(mode, first, count)) return;
  const auto whole = HwWholePrimitives(mode, static_cast<uint32_t>(count));
  if (whole == 0) return;
  if (HandsToImmediateEntries<kVariant>(ctx, mode)) {
    DrawArraysByElement(ctx, mode, first, whole);
    return OfferNextDrawToCard(ctx);
  }
  if (FastPathApplies(ctx)) {
    SetModeState(ctx, mode);
    return G3DrawArraysFastPathTable[G3(ctx).paths->arrayFormatIndex](ctx, mode, first, static_cast<GLsizei>(whole));
  }
  if (RefusedForMappedBuffer(ctx)) return;
  StreamArrays(ctx, mode, first, whole);
}

template <bool kVariant>
void DrawElementsEntry(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  const Layout layout = SingleDrawLayout(ctx);
  const auto again = [&] { ctx.immediate->glDrawElements(mode, count, type, indices); };
  const auto software = [&] { CoreDrawElements(mode, count, type, indices); };
  if (BringInLine(ctx, layout, mode, again, software) == Prologue::kDone) return;
  if (!ElementsAccepted(mode, count, type)) return;
  const IndexList list{type, indices, HwWholePrimitives(mode, static_cast<uint32_t>(count))};
  if (list.count == 0) return;
  if (HandsToImmediateEntries<kVariant>(ctx, mode)) {
    CoreEmitIndexedVertices(ctx, mode, list);
    return OfferNextDrawToCard(ctx);
  }
  if (FastPathApplies(ctx)) {
    SetModeState(ctx, mode);
    return G3DrawElementsFastPathTable[G3(ctx).paths->arrayFormatIndex](ctx, mode, static_cast<GLsizei>(list.count),
                                                                        type, indices);
  }
  if (RefusedForMappedBuffer(ctx)) return;
  StreamElements(ctx, mode, list);
}

// Short or int indices in an object buffer are read by the engine where they lie; any others are copied into the stream
// with the range's first taken off, as glDrawElements does.
template <bool kVariant>
void DrawElementArrayEntry(GLenum mode, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (!HasBit(ctx.arrays->EnabledArrays, kElementArray)) return IcdSetGlError(GL_INVALID_OPERATION);
  const auto again = [&] { ctx.immediate->glDrawElementArrayZRV(mode, count); };
  const auto software = [&] { CoreDrawElementArrayZRV(mode, count); };
  if (BringInLine(ctx, kStreamLayout, mode, again, software) == Prologue::kDone) return;
  const ArrayRecord& elements = ctx.arrays->ArrayRecords[kElementArray];
  if (!ElementsAccepted(mode, count, elements.type)) return;
  const IndexList list{elements.type, elements.pointer, HwWholePrimitives(mode, static_cast<uint32_t>(count))};
  if (list.count == 0) return;
  if (RefusedForMappedBuffer(ctx)) return;
  if (HandsToImmediateEntries<kVariant>(ctx, mode)) {
    CoreEmitIndexedVertices(ctx, mode, list);
    return OfferNextDrawToCard(ctx);
  }
  if (!ElementsReadInPlace(ctx, elements, list)) return StreamElements(ctx, mode, list);
  StreamElementArray(ctx, mode, list, elements, elements.deviceAddress);
}

}  // namespace

void G3DrawArrays(GLenum mode, GLint first, GLsizei count) { DrawArraysEntry<false>(mode, first, count); }
void G3DrawArraysCurvetta(GLenum mode, GLint first, GLsizei count) { DrawArraysEntry<true>(mode, first, count); }

void G3DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawElementsEntry<false>(mode, count, type, indices);
}
void G3DrawElementsCurvetta(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawElementsEntry<true>(mode, count, type, indices);
}

void G3DrawRangeElements(GLenum mode, GLuint, GLuint, GLsizei count, GLenum type, const void* indices) {
  CurrentContext().immediate->glDrawElements(mode, count, type, indices);
}

void G3DrawElementArrayZRV(GLenum mode, GLsizei count) { DrawElementArrayEntry<false>(mode, count); }
void G3DrawElementArrayZRVCurvetta(GLenum mode, GLsizei count) { DrawElementArrayEntry<true>(mode, count); }
void G3DrawRangeElementArrayZRV(GLenum mode, GLuint, GLuint, GLsizei count) {
  CurrentContext().immediate->glDrawElementArrayZRV(mode, count);
}
void G3DrawRangeElementArrayZRVCurvetta(GLenum mode, GLuint, GLuint, GLsizei count) {
  CurrentContext().immediate->glDrawElementArrayZRV(mode, count);
}

void G3MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  if (primitives < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (primitives == 0) return;
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  const auto again = [&] { ctx.dispatch->glMultiDrawArraysEXT(mode, firsts, counts, primitives); };
  if (BringInLine(ctx, kPacketLayout, mode, again, again) == Prologue::kDone) return;
  SetModeState(ctx, mode);
  if (FastPathApplies(ctx)) {
    return G3MultiDrawArraysFastPathTable[G3(ctx).paths->arrayFormatIndex](ctx, mode, firsts, counts, primitives);
  }
  // glDrawArrays refuses a negative first as it does any other.
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) ctx.immediate->glDrawArrays(mode, firsts[i], counts[i]);
  }
}

void G3MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives) {
  GlContext& ctx = CurrentContext();
  if (primitives < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (primitives == 0) return;
  if (mode > GL_POLYGON || !IsIndexType(type)) return IcdSetGlError(GL_INVALID_ENUM);
  const auto again = [&] { ctx.dispatch->glMultiDrawElementsEXT(mode, counts, type, indices, primitives); };
  if (BringInLine(ctx, kPacketLayout, mode, again, again) == Prologue::kDone) return;
  SetModeState(ctx, mode);
  if (FastPathApplies(ctx)) {
    return G3MultiDrawElementsFastPathTable[G3(ctx).paths->arrayFormatIndex](ctx, mode, counts, type, indices,
                                                                             primitives);
  }
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) ctx.immediate->glDrawElements(mode, counts[i], type, indices[i]);
  }
}

void G3ArrayElement(GLint index) {
  GlContext& ctx = CurrentContext();
  const uint32_t format = ElementFastPathApplies(ctx) ? G3(ctx).paths->arrayFormatIndex : kArrayFormatNone;
  G3ArrayElementFastPathTable[format](ctx, index);
}

const G3DrawEntries kG3DrawEntries{
    .begin = G3Begin,
    .end = G3End,
    .vertexBufferBegin = G3VertexBufferBegin,
    .vertexBufferEnd = G3VertexBufferEnd,
    .sharedStagingBegin = G3SharedStagingBegin,
    .sharedStagingEnd = G3VertexBufferEnd,
    .drawElements = {G3DrawElements, G3DrawElementsCurvetta, G3DrawElements, G3DrawElementsCurvetta},
    .drawArrays = {G3DrawArrays, G3DrawArraysCurvetta, G3DrawArrays, G3DrawArraysCurvetta},
    .drawElementArray = {G3DrawElementArrayZRV, G3DrawElementArrayZRVCurvetta},
    .drawRangeElementArray = {G3DrawRangeElementArrayZRV, G3DrawRangeElementArrayZRVCurvetta},
};

void G3InstallArrayDrawEntries(DispatchTable& table) {
  table.glDrawArraysEXT = G3DrawArrays;
  table.glDrawRangeElements = G3DrawRangeElements;
  table.glMultiDrawArraysEXT = G3MultiDrawArrays;
  table.glMultiDrawElementsEXT = G3MultiDrawElements;
  table.glArrayElement = table.glArrayElementEXT = G3ArrayElement;
}

}  // namespace zrv::gl
