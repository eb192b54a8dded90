// The recorder's array commands and glFinish, and the room of a recording: a full recording goes on in a new one, and a
// primitive that is open across the split is carried over with the vertices that it needs.
#include <algorithm>
#include <cstring>

#include "opengl/base/current_context.h"
#include "opengl/base/driver.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/state/frame_commands.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/layers/g2/vetch/emitters.h"
#include "opengl/layers/g2/vetch/recording_words.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/frame_state.h"
#include "opengl/state/list_state.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;
using namespace g2::recording;

// Whether the arrays may be read by the recorder's emitters, as the layer's own draws decide.
bool FastArrays(const GlContext& ctx) {
  const VertexArrayState& arrays = *ctx.arrays;
  if (G2(ctx).fastPathFormat == G2_FAST_PATH_NONE || (arrays.ArrayFlags & ARRAY_FLAG_LOCKED) != 0) return false;
  if (ctx.rasterEnables->Has(RasterEnable::kLineStipple))
    return false;  // The layer writes the stipple's mode per draw.
  for (uint32_t slot = 0; slot < std::min<size_t>(kArraySlots, 32); ++slot) {
    if (HasBit(arrays.EnabledArrays, slot) && arrays.ArrayRecords[slot].objectBuffer != nullptr) return false;
  }
  return true;
}

// The begin state of an array command; false when it ends there. Pending state is validated here and the draw goes on.
bool ReadyToDraw(GlContext& ctx) {
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) {
    IcdSetGlError(GL_INVALID_OPERATION);
    return false;
  }
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    VetchIssuePending(ctx);
    CoreValidateIfPending(ctx);
    ctx.validation->BeginMode = BeginState::kOutside;
  }
  return true;
}

// The recorder may go on after validation: the layer still draws through the engine's transform.
bool StillRecording(const GlContext& ctx) {
  return Vetch(ctx).active && Vetch(ctx).state != VetchState::kIdle && !G2(ctx).immediatePath;
}

template <bool kCompare>
void DrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  if (const GLenum error = CheckArrayDraw(mode, first, count); error != GL_NO_ERROR) return IcdSetGlError(error);
  if (count == 0) return;
  const uint32_t whole = HwWholePrimitives(mode, static_cast<uint32_t>(count));
  if (whole == 0 || !ReadyToDraw(ctx)) return;
  if (StillRecording(ctx) && FastArrays(ctx) && !G2LeavesPrimitiveToProcessor(ctx, mode)) {
    const G2FastPathFormat format = G2(ctx).fastPathFormat;
    const G2VetchDrawArraysEmitter emit = G2DrawArraysVetchEmitters[(kCompare ? 0 : kVetchRecordHalf) + format];
    const uint32_t result = emit(ctx, mode, first, static_cast<GLsizei>(whole));
    if (kCompare ? result == 0 : result != kVetchDrawNoRoom) return;
  }
  VetchStopForDraw(ctx);
  ctx.immediate->glDrawArrays(mode, first, count);
}

template <bool kCompare>
void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  if (count < 0) return IcdSetGlError(GL_INVALID_VALUE);
  if (count == 0) return;
  if (const GLenum error = CheckIndexedDraw(mode, count, type); error != GL_NO_ERROR) return IcdSetGlError(error);
  const uint32_t whole = HwWholePrimitives(mode, static_cast<uint32_t>(count));
  if (whole == 0 || !ReadyToDraw(ctx)) return;
  if (StillRecording(ctx) && FastArrays(ctx) && !G2LeavesPrimitiveToProcessor(ctx, mode)) {
    const G2FastPathFormat format = G2(ctx).fastPathFormat;
    const G2VetchDrawElementsEmitter emit = G2DrawElementsVetchEmitters[(kCompare ? 0 : kVetchRecordHalf) + format];
    const uint32_t result = emit(ctx, mode, static_cast<GLsizei>(whole), type, indices);
    if (kCompare ? result == 0 : result != kVetchDrawNoRoom) return;
  }
  VetchStopForDraw(ctx);
  ctx.immediate->glDrawElements(mode, count, type, indices);
}

template <bool kCompare>
void ArrayElement(GLint index) {
  GlContext& ctx = CurrentContext();
  const bool inside = ctx.validation->BeginMode == BeginState::kInsidePrimitive;
  if (inside && StillRecording(ctx) && FastArrays(ctx)) {
    const G2FastPathFormat format = G2(ctx).fastPathFormat;
    const G2VetchElementEmitter emit = G2ArrayElementVetchEmitters[(kCompare ? 0 : kVetchRecordHalf) + format];
    const uint32_t result = emit(ctx, index);
    if (kCompare ? result == 0 : result != 0) return;
  }
  // Outside a primitive, or without a layout, or out of room: the layer's own entry, after what was matched has gone
  // out.
  G2VetchBreakStream(ctx, kCompare ? kVetchBreakEnd : kVetchBreakPause);
  ctx.immediate->glArrayElement(index);
}

void VetchCompareDrawArrays(GLenum mode, GLint first, GLsizei count) { DrawArrays<true>(mode, first, count); }
void VetchRecordDrawArrays(GLenum mode, GLint first, GLsizei count) { DrawArrays<false>(mode, first, count); }
void VetchCompareDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawElements<true>(mode, count, type, indices);
}
void VetchRecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawElements<false>(mode, count, type, indices);
}
void VetchCompareArrayElement(GLint index) { ArrayElement<true>(index); }
void VetchRecordArrayElement(GLint index) { ArrayElement<false>(index); }

void VetchCompareFinish() {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) VetchIssuePending(ctx);
  CoreFinishOrEarlySwap(ctx, ctx.frame->insideSwap);
}

void VetchRecordFinish() {
  GlContext& ctx = CurrentContext();
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) VetchFlushRecording(ctx);
  CoreFinishOrEarlySwap(ctx, ctx.frame->insideSwap);
}

// Closes the recording's stream with a marker that sends replay on into the next recording, and the group with it.
void WriteNextMarker(VetchContextState& vetch, uint32_t at, uint32_t copyBehind) {
  VetchRecording& recording = vetch.Current();
  recording.compare[at] = kVetchMarkerNextRecording;
  recording.pointers[at + 1] = copyBehind;
  vetch.compareCursor = at + 1;
  if (!VetchGroupEnds(vetch) && !(vetch.groupsAllowed && recording.groupsUsed + 1 < recording.groups.size())) return;
  const uint32_t group = recording.groupsUsed;
  recording.groups[group].copyEnd = copyBehind;
  recording.groups[group].word = kVetchMarkerNextRecording;
  recording.compare[vetch.compareCursor] = kVetchMarkerGroup;
  recording.pointers[vetch.compareCursor] = group;
  vetch.compareCursor += 1;
  recording.pointers[vetch.compareCursor] = copyBehind;
  recording.groupsUsed += 1;
  recording.groups[recording.groupsUsed] = {};
}

struct MovedCalls {
  OwnedArray<uint32_t> compare;
  OwnedArray<uint32_t> pointers;  // Copy offsets relative to the first moved packet.
  OwnedArray<uint32_t> packets;
};

// The calls [from, cursor) of the recording and their packets, from the copy offset `copyFrom` on.
bool SaveCalls(const VetchContextState& vetch, uint32_t from, uint32_t copyFrom, MovedCalls& moved) {
  const VetchRecording& recording = vetch.Current();
  const uint32_t calls = vetch.compareCursor - from;
  const uint32_t words = vetch.copyWrite - copyFrom;
  if (!moved.compare.Allocate(calls + 1) || !moved.pointers.Allocate(calls + 1) || !moved.packets.Allocate(words + 1)) {
    return false;
  }
  for (uint32_t k = 0; k < calls; ++k) {
    moved.compare[k] = recording.compare[from + k];
    moved.pointers[k] = recording.pointers[from + k] - copyFrom;
  }
  moved.pointers[calls] = words;
  std::copy(recording.CopyWord(copyFrom), recording.CopyWord(vetch.copyWrite), moved.packets.data());
  return true;
}

// Appends the saved calls at the new recording's write position; the first keeps the words written before it.
void RestoreCalls(VetchContextState& vetch, const MovedCalls& moved, uint32_t calls, uint32_t words) {
  VetchRecording& recording = vetch.Current();
  const uint32_t base = vetch.copyWrite;
  std::copy(moved.packets.data(), moved.packets.data() + words, recording.CopyWord(base));
  for (uint32_t k = 0; k < calls; ++k) {
    recording.compare[vetch.compareCursor + k] = moved.compare[k];
    if (k > 0) recording.pointers[vetch.compareCursor + k] = base + moved.pointers[k];
  }
  vetch.compareCursor += calls;
  vetch.copyWrite = base + words;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

// The copy offsets of the open primitive's vertices: where each begins, and the attributes in force at it.
struct OpenVertices {
  uint32_t count = 0;
  std::array<uint32_t, 4> ring{};
  uint32_t first = 0, firstEnd = 0;
  uint32_t Start(uint32_t vertex) const { return ring[vertex % ring.size()]; }
};

bool IsPositionHeader(uint32_t header) {
  using namespace CommandPacketHeader;
  if (Kind::Get(header) != PacketKind::kRegisters) return false;
  const uint32_t reg = FirstRegister::Get(header);
  return reg == kPosition.index || reg == kPosition2.index || reg == kPosition4.index;
}

OpenVertices WalkOpen(const VetchRecording& recording, uint32_t from, uint32_t end) {
  OpenVertices found;
  found.ring[0] = from;
  for (uint32_t at = from; at < end;) {
    const uint32_t header = *recording.CopyWord(at);
    const bool position = IsPositionHeader(header);
    at += CommandPacketHeader::CountLessOne::Get(header) + 2;
    if (!position || at > end) continue;
    if (found.count == 0) found.first = from, found.firstEnd = at;
    found.ring[++found.count % found.ring.size()] = at;
  }
  return found;
}

// The packets in force at a copy offset of the open primitive: each attribute's last packet since the begin, or the
// value that the primitive opened with.
void PutInForceAt(PacketWriter& out, const ImmediatePrimitive& primitive, const VetchRecording& recording,
                  uint32_t from, uint32_t to) {
  const uint32_t *color = nullptr, *normal = nullptr, *texCoord = nullptr;
  for (uint32_t at = from; at < to;) {
    const uint32_t* packet = recording.CopyWord(at);
    using namespace CommandPacketHeader;
    const uint32_t reg = Kind::Get(*packet) == PacketKind::kRegisters ? FirstRegister::Get(*packet) : 0;
    if (reg == kColor.index || reg == kPackedColor.index) color = packet;
    if (reg == kNormal.index) normal = packet;
    if (reg == kTexCoord0.index) texCoord = packet;
    at += CountLessOne::Get(*packet) + 2;
  }
  std::array<uint32_t, kAttributePacketWords> opening{};
  G2WriteAttributePackets(opening.data(), primitive.color, primitive.normal, primitive.texCoord);
  const std::span<const uint32_t> all(opening);
  const auto put = [&](const uint32_t* packet, std::span<const uint32_t> otherwise) {
    out.PutWords(packet != nullptr ? std::span(packet, CommandPacketHeader::CountLessOne::Get(*packet) + 2)
                                   : otherwise);
  };
  put(color, all.first(5));
  put(normal, all.subspan(5, 4));
  put(texCoord, all.subspan(9));
}

// The compare position whose call begins at the copy offset, searching back from the cursor.
uint32_t CallAt(const VetchContextState& vetch, uint32_t copy, uint32_t earliest) {
  const VetchRecording& recording = vetch.Current();
  for (uint32_t p = vetch.compareCursor; p > earliest; --p) {
    if (recording.pointers[p] == copy) return p;
  }
  return earliest;
}

// Issues what the current recording holds up to `end`, which begins the next group.
void IssueUpTo(GlContext& ctx, VetchContextState& vetch, uint32_t end) {
  if (end > vetch.copyIssued) VetchIssueRange(ctx, vetch.copyIssued, end - vetch.copyIssued);
  vetch.copyIssued = vetch.groupStart = end;
}

// Gives the fresh recording back, and ends recording for the frame.
bool AbandonRecording(GlContext& ctx, VetchRecording* fresh) {
  VetchFreeRecording(ctx, fresh);
  G2VetchBreakStream(ctx, kVetchBreakEnd);
  return false;
}

// How an open primitive goes on in the next recording: the vertices that it repeats there, where the recorded part
// ends, whether the primitive's first vertex goes too, and the mode in which it opens again.
struct CarryPlan {
  uint32_t carried = 0;
  uint32_t cut = 0;
  bool first = false;
  GLenum reopenAs = GL_POINTS;
};

CarryPlan PlanCarry(GLenum mode, const OpenVertices& vertices, uint32_t copyWrite) {
  const uint32_t n = vertices.count;
  const bool odd = n % 2 != 0;
  CarryPlan plan{.cut = copyWrite, .reopenAs = mode};
  switch (mode) {
    case GL_LINES: plan.carried = n % 2, plan.cut = vertices.Start(n - plan.carried); break;
    case GL_LINE_LOOP: plan.carried = 1, plan.first = true, plan.reopenAs = GL_LINE_STRIP; break;
    case GL_LINE_STRIP: plan.carried = 1; break;
    case GL_TRIANGLES: plan.carried = n % 3, plan.cut = vertices.Start(n - plan.carried); break;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP:
      plan.carried = odd ? 3 : 2;
      if (odd && n > 0) plan.cut = vertices.Start(n - 1);
      break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: plan.carried = 1, plan.first = true; break;
    case GL_QUADS: plan.carried = n % 4, plan.cut = vertices.Start(n - plan.carried); break;
    default: break;
  }
  return plan;
}

// Too few vertices to split: the whole primitive moves into the fresh recording, its begin word with it.
bool MoveWholePrimitive(GlContext& ctx, VetchRecording& fresh, uint32_t header) {
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  const uint32_t primitiveStart = header - (vetch.primitive.prefixed ? kPrefixWords : 0);
  const uint32_t from = vetch.primitive.beginCompare;
  MovedCalls moved;
  if (!SaveCalls(vetch, from, primitiveStart, moved)) return false;
  const uint32_t calls = vetch.compareCursor - from, packetWords = vetch.copyWrite - primitiveStart;
  IssueUpTo(ctx, vetch, primitiveStart);
  vetch.copyWrite = primitiveStart;
  WriteNextMarker(vetch, from, primitiveStart);
  VetchAttachRecording(ctx, fresh);
  RestoreCalls(vetch, moved, calls, packetWords);
  vetch.Current().pointers[0] = 0;
  vetch.primitive.beginCompare = 0;
  state.openPrimitive = vetch.Current().CopyWord(header - primitiveStart + 1);
  return true;
}

// Opens the primitive again at the start of the current recording: its begin word, the first vertex of a fan or a
// polygon, the attributes in force at `carriedFrom` of the old recording, and the carried vertices.
void ReopenPrimitive(GlContext& ctx, const VetchRecording& old, uint32_t header, GLenum reopenAs,
                     std::span<const uint32_t> firstVertex, uint32_t carriedFrom, std::span<const uint32_t> carried) {
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  VetchRecording& next = vetch.Current();
  uint32_t* at = next.CopyWord(0);
  PacketWriter out(at);
  if (vetch.primitive.prefixed) {
    out.Put(kPrefixHeader);
    std::fill_n(out.Skip(kPrefixWords - 1), kPrefixWords - 1, 0u);
  }
  next.carriedBegin = static_cast<uint32_t>(out.Position() - next.CopyWord(0));
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, reopenAs));
  state.openPrimitive = out.Position() - 1;
  if (reopenAs == GL_TRIANGLE_FAN || reopenAs == GL_POLYGON) out.PutWords(firstVertex);
  PutInForceAt(out, state.immediate, old, header + 2, carriedFrom);
  out.PutWords(carried);
  vetch.copyWrite = static_cast<uint32_t>(out.Position() - next.CopyWord(0));
}

// The split: the recorded part ends at the cut, and the fresh recording opens the primitive again with the vertices
// that it carries.
bool SplitPrimitive(GlContext& ctx, VetchRecording& fresh, uint32_t header, const OpenVertices& vertices,
                    const CarryPlan& plan) {
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  VetchRecording& old = vetch.Current();
  const uint32_t n = vertices.count, carried = plan.carried, cut = plan.cut;
  const uint32_t splitCall = CallAt(vetch, cut, vetch.primitive.beginCompare);
  MovedCalls moved;
  if (!SaveCalls(vetch, splitCall, cut, moved)) return false;
  const uint32_t calls = vetch.compareCursor - splitCall, movedWords = vetch.copyWrite - cut;
  // The carried vertices that lie before the cut are copied; those behind it move with their calls.
  const uint32_t carriedFrom = carried > 0 ? vertices.Start(n - carried) : cut;
  const uint32_t copiedWords = cut > carriedFrom ? cut - carriedFrom : 0;
  OwnedArray<uint32_t> carry;
  const uint32_t firstVertexWords = plan.first && n > 0 ? vertices.firstEnd - vertices.first : 0;
  const uint32_t firstWords = firstVertexWords != 0 ? firstVertexWords + kAttributePacketWords : 0;
  if (!carry.Allocate(copiedWords + firstWords + 1)) return false;
  if (firstWords != 0) {
    G2WriteAttributePackets(carry.data(), primitive.color, primitive.normal, primitive.texCoord);
    std::copy(old.CopyWord(vertices.first), old.CopyWord(vertices.firstEnd), carry.data() + kAttributePacketWords);
  }
  std::copy(old.CopyWord(carriedFrom), old.CopyWord(carriedFrom + copiedWords), carry.data() + firstWords);
  if (primitive.mode == GL_LINE_LOOP) state.openPrimitive[0] = G2PrimitiveBeginWord(ctx, GL_LINE_STRIP);
  if (plan.first && primitive.mode == GL_LINE_LOOP && n > 0 && primitive.firstVertex.Reserve(firstWords)) {
    std::copy(carry.data(), carry.data() + firstWords, primitive.firstVertex.data());
    state.savedFirstVertex = {primitive.firstVertex.data(), firstWords};
    primitive.firstVertexSaved = true;
  }
  uint32_t* end = old.CopyWord(cut);
  PacketWriter(end).Write(kPrimitiveEnd, 0u);
  vetch.copyWrite = cut + 2;
  state.openPrimitive = nullptr;
  IssueUpTo(ctx, vetch, vetch.copyWrite);
  old.pointers[splitCall] = vetch.copyWrite;
  WriteNextMarker(vetch, splitCall, vetch.copyWrite);
  VetchAttachRecording(ctx, fresh);

  VetchRecording& next = vetch.Current();
  ReopenPrimitive(ctx, old, header, plan.reopenAs, {carry.data(), firstWords}, carriedFrom,
                  {carry.data() + firstWords, copiedWords});
  next.pointers[0] = 0;
  RestoreCalls(vetch, moved, calls, movedWords);
  next.pointers[0] = 0;
  vetch.primitive.vertices = carried;
  vetch.primitive.beginCompare = 0;
  return true;
}

}  // namespace

bool VetchHasRoom(const VetchContextState& vetch, uint32_t words) {
  return vetch.copyWrite + words < vetch.copyLimit && vetch.compareCursor + 4 < vetch.Current().compare.size();
}

void VetchEndForFrame(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  vetch.state = VetchState::kIdle;
  vetch.active = false;
  G2SelectVetchGates(ctx);
  IcdSetDispatchTable(ctx, *ctx.immediate);
}

void VetchStopForDraw(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording != nullptr) {
    vetch.copyWrite = VetchCopyAt(vetch, vetch.compareCursor);
    if (vetch.copyWrite > vetch.copyIssued) VetchIssueRange(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  }
  VetchEndForFrame(ctx);
}

void VetchFlushRecording(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.copyWrite <= vetch.copyIssued) return;
  VetchIssueRange(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  VetchRecording& recording = vetch.Current();
  recording.groups[recording.groupsUsed] = {};
  vetch.groupsAllowed = true;
}

bool VetchReserveStream(GlContext& ctx, uint32_t words) {
  VetchContextState& vetch = Vetch(ctx);
  if (VetchHasRoom(vetch, words)) return true;
  G2State& state = G2(ctx);
  const uint32_t capacity = Driver().VETCHBufferSize;
  // A call that no recording can hold, or a recording that cannot be had, ends recording for the frame.
  VetchRecording* fresh = words + kPrefixWords + 64 < capacity ? VetchAllocateRecording(ctx) : nullptr;
  if (fresh == nullptr) {
    G2VetchBreakStream(ctx, kVetchBreakEnd);
    return false;
  }
  VetchRecording& old = vetch.Current();
  uint32_t* const base = old.CopyWord(0);
  const bool open =
      state.openPrimitive != nullptr && state.openPrimitive >= base && state.openPrimitive < base + old.CopyWords();
  if (!open) {
    IssueUpTo(ctx, vetch, vetch.copyWrite);
    WriteNextMarker(vetch, vetch.compareCursor, vetch.copyWrite);
    VetchAttachRecording(ctx, *fresh);
    return true;
  }

  const uint32_t header = static_cast<uint32_t>(state.openPrimitive - 1 - base);
  const OpenVertices vertices = WalkOpen(old, header + 2, vetch.copyWrite);
  const CarryPlan plan = PlanCarry(state.immediate.mode, vertices, vetch.copyWrite);
  const bool moved = state.immediate.mode != GL_POINTS && plan.carried >= vertices.count
                         ? MoveWholePrimitive(ctx, *fresh, header)
                         : SplitPrimitive(ctx, *fresh, header, vertices, plan);
  if (!moved) return AbandonRecording(ctx, fresh);
  return VetchHasRoom(vetch, words);
}

void VetchInstallDrawEntries(DispatchTable& compare, DispatchTable& emit) {
  compare.glDrawArrays = compare.glDrawArraysEXT = VetchCompareDrawArrays;
  compare.glDrawElements = VetchCompareDrawElements;
  compare.glArrayElement = compare.glArrayElementEXT = VetchCompareArrayElement;
  compare.glFinish = VetchCompareFinish;
  emit.glDrawArrays = emit.glDrawArraysEXT = VetchRecordDrawArrays;
  emit.glDrawElements = VetchRecordDrawElements;
  emit.glArrayElement = emit.glArrayElementEXT = VetchRecordArrayElement;
  emit.glFinish = VetchRecordFinish;
}

}  // namespace zrv::gl
