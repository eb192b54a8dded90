// The recorder's glBegin and glEnd. Recording frames each primitive, keeps what a split needs, writes a strip that
// turned out to be one triangle as a triangle, merges independent primitives of one type that follow each other into
// one, and closes replay groups; replay compares the begin and end words.
#include <algorithm>

#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/validate/paths.h"
#include "opengl/layers/g2/vetch/recording_words.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/fragment_program_enables.h"
#include "opengl/state/raster_enables.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;
using namespace g2::recording;

constexpr uint32_t kBeginRoomWords = 1024;
constexpr uint32_t kPrefixVariant = 1;

uint32_t BeginWordOf(const GlContext& ctx, GLenum mode) {
  return VetchBeginWord(G2(ctx).immediate.preamble ? kPrefixVariant : 0, G2PrimitiveBeginWord(ctx, mode));
}

// Sprites and their register switch are the layer's own: such points are neither recorded nor replayed.
// Sprite points, and stippled lines, whose glBegin sets the stipple's mode and start, run at once, as do the points
// that the layer hands to the processor.
bool Replayable(const GlContext& ctx, GLenum mode) {
  if (mode == GL_POINTS && G2(ctx).immediate.pointsFlag) return false;
  if (G2LeavesPrimitiveToProcessor(ctx, mode)) return false;
  const bool lines = mode == GL_LINES || mode == GL_LINE_STRIP || mode == GL_LINE_LOOP;
  return !(lines && ctx.rasterEnables->Has(RasterEnable::kLineStipple));
}

// What the layer's glBegin keeps of a primitive that it opens.
void OpenAs(GlContext& ctx, GLenum mode, uint32_t beginCompare, uint32_t* dataWord) {
  VetchContextState& vetch = Vetch(ctx);
  VetchSettleAttributes(ctx);
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  primitive.mode = mode;
  primitive.firstVertexSaved = primitive.firstVertexResent = false;
  primitive.color = ctx.current->color;
  primitive.normal = ctx.current->normals[0];
  primitive.texCoord = ctx.current->texCoords[0];
  std::copy_n(&ctx.current->texCoords[1], kFetchedUnits - 1, primitive.laterUnitTexCoords.begin());
  G2KeepOpeningMaterials(ctx);
  vetch.primitive.mode = mode;
  vetch.primitive.vertices = 0;
  vetch.primitive.beginCompare = beginCompare;
  vetch.primitive.prefixed = primitive.preamble;
  state.openPrimitive = dataWord;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

void RunImmediately(GlContext& ctx, GLenum mode) {
  G2VetchBreakStream(ctx, kVetchBreakEnd);
  ctx.immediate->glBegin(mode);
}

// What the layer's glEnd leaves of the preamble's bookkeeping, for a primitive whose packets were recorded.
void NoteClosedPreamble(GlContext& ctx) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  const uint32_t qMask = primitive.coordinateFlags & kQUnits;
  if (ctx.fragmentProgramEnables->Has(FragmentProgramEnable::kFragmentShading) || !primitive.preamble ||
      (qMask == 0 && primitive.previousMask == 0)) {
    return;
  }
  if (qMask != 0) primitive.previousMask = qMask;
  primitive.coordinateFlags = primitive.coordinateFlagsReset;
}

void Closed(GlContext& ctx) {
  G2State& state = G2(ctx);
  state.openPrimitive = nullptr;
  state.immediate.firstVertexSaved = false;
  state.dummyTriangle = true;
  ctx.validation->BeginMode = BeginState::kOutside;
}

bool BeginRefused(GlContext& ctx, GLenum mode) {
  if (ctx.validation->BeginMode == BeginState::kInsidePrimitive) {
    IcdSetGlError(GL_INVALID_OPERATION);
    return true;
  }
  if (mode > GL_POLYGON) {
    IcdSetGlError(GL_INVALID_ENUM);
    return true;
  }
  return false;
}

void VetchCompareBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  for (;;) {
    if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
      VetchIssuePending(ctx);
      CoreValidateIfPending(ctx);
      ctx.validation->BeginMode = BeginState::kOutside;
    }
    if (BeginRefused(ctx, mode)) return;
    if (!vetch.active || vetch.state != VetchState::kReplay || G2(ctx).immediatePath || !Replayable(ctx, mode)) {
      return RunImmediately(ctx, mode);
    }
    const uint32_t word = BeginWordOf(ctx, mode);
    VetchRecording& recording = vetch.Current();
    if (recording.compare[vetch.compareCursor] == word) {
      const uint32_t at = VetchCopyAt(vetch, vetch.compareCursor) + (IsVetchPrefixBegin(word) ? kPrefixWords : 0);
      OpenAs(ctx, mode, vetch.compareCursor, recording.CopyWord(at + 1));
      vetch.compareCursor += 1;
      return;
    }
    if (VetchBeginMiss(ctx, word) != 0) return RunImmediately(ctx, mode);
  }
}

void VetchRecordBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  if (ctx.validation->BeginMode == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    ctx.validation->BeginMode = BeginState::kOutside;
  }
  if (BeginRefused(ctx, mode)) return;
  if (!vetch.active || vetch.state != VetchState::kRecord || G2(ctx).immediatePath || !Replayable(ctx, mode)) {
    return RunImmediately(ctx, mode);
  }
  if (!VetchHasRoom(vetch, kBeginRoomWords) && !VetchReserveStream(ctx, kBeginRoomWords)) {
    return ctx.immediate->glBegin(mode);
  }
  VetchRecording& recording = vetch.Current();
  uint32_t* const start = recording.CopyWord(vetch.copyWrite);
  uint32_t* at = start;
  PacketWriter out(at);
  if (G2(ctx).immediate.preamble) {
    out.Put(kPrefixHeader);
    std::fill_n(out.Skip(kPrefixWords - 1), kPrefixWords - 1, 0u);
  }
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  const uint32_t beginCompare = vetch.compareCursor;
  VetchAppendCall(ctx, std::span<const uint32_t>(start, at), BeginWordOf(ctx, mode));
  OpenAs(ctx, mode, beginCompare, at - 1);
}

void VetchCompareEnd() {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  VetchRecording& recording = vetch.Current();
  const uint32_t word = recording.compare[vetch.compareCursor++];
  const bool groupEnd =
      word == kVetchMarkerGroup && recording.groups[recording.pointers[vetch.compareCursor - 1]].word == kVetchEndWord;
  if (word == kVetchEndWord || word == kVetchMarkerEnd || groupEnd) {
    NoteClosedPreamble(ctx);
    Closed(ctx);
    if (groupEnd) VetchCullGroup(ctx);
    return;
  }
  // The application ended the primitive before the recording did: it ends here, and replay goes back to its begin.
  vetch.compareCursor -= 1;
  const uint32_t until = VetchCopyAt(vetch, vetch.compareCursor);
  if (until > vetch.copyIssued) VetchIssueRange(ctx, vetch.copyIssued, until - vetch.copyIssued);
  vetch.copyIssued = vetch.groupStart = until;
  vetch.groupStartClean = false;
  ReservePackets(ctx, 2).Write(kPrimitiveEnd, 0u);
  NoteClosedPreamble(ctx);
  Closed(ctx);
  uint32_t begin = 0;
  const bool marker = word == kVetchMarkerNextRecording || word == kVetchMarkerInvalid;
  if (!marker && vetch.missCount <= kMaxMisses && vetch.skippedWords <= kMaxSkippedWords && vetch.compareCursor > 0 &&
      VetchFindBegin(ctx, vetch.compareCursor - 1, begin)) {
    vetch.missCount += 1;
    vetch.compareCursor = vetch.lastIssuedCompare = begin;
    vetch.copyWrite = vetch.copyIssued = vetch.groupStart = VetchCopyAt(vetch, begin);
    return;
  }
  G2VetchBreakStream(ctx, kVetchBreakEnd);
}

// A strip, fan or loop that turned out to be one line or triangle is recorded as that. A quad strip of four vertices
// stays one, whose quad is not the GL_QUADS one, and so does a polygon, which is flat-shaded from its first vertex.
GLenum ShortenedType(GLenum mode, uint32_t vertices) {
  if (vertices == 2 && (mode == GL_LINE_STRIP || mode == GL_LINE_LOOP)) return GL_LINES;
  if (vertices == 3 && (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN)) return GL_TRIANGLES;
  return mode;
}

// Only whole primitives are merged: an incomplete one would take vertices of the next.
bool Mergeable(GLenum type, uint32_t vertices) {
  switch (type) {
    case GL_POINTS: return true;
    case GL_LINES: return vertices % 2 == 0;
    case GL_TRIANGLES: return vertices % 3 == 0;
    case GL_QUADS: return vertices % 4 == 0;
    default: return false;
  }
}

// A loop that a split made a strip is closed by its first vertex, and then has the current attributes again.
void CloseSplitLoop(GlContext& ctx, VetchContextState& vetch, VetchRecording& recording, const uint32_t* base) {
  const std::span<const uint32_t> first = G2(ctx).savedFirstVertex;
  if (vetch.copyWrite + first.size() + kAttributePacketWords >= recording.CopyWords() - 2) return;
  uint32_t* at = recording.CopyWord(vetch.copyWrite);
  PacketWriter out(at);
  out.PutWords(first);
  G2WriteAttributePackets(out.Skip(kAttributePacketWords), ctx.current->color, ctx.current->normals[0],
                          ctx.current->texCoords[0]);
  vetch.copyWrite = static_cast<uint32_t>(at - base);
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

// A whole primitive of the type of the one that ended just before it joins that one: the end between them goes.
void MergeWithPreviousEnd(G2State& state, VetchContextState& vetch, VetchRecording& recording, GLenum type) {
  const uint32_t beginCompare = vetch.primitive.beginCompare;
  if (beginCompare == kVetchNoPosition || beginCompare == 0 || vetch.primitive.lastEndCompare != beginCompare - 1 ||
      vetch.primitive.lastEndType != type || recording.compare[beginCompare - 1] != kVetchEndWord) {
    return;
  }
  *recording.CopyWord(recording.pointers[beginCompare - 1]) = kNopHeader;
  state.openPrimitive[-1] = kNopHeader;
  recording.compare[beginCompare - 1] = kVetchMarkerEnd;
}

// Closes the recording's group at the end just written, when it has grown past the threshold and another is free.
bool EndGroupIfFull(VetchContextState& vetch, VetchRecording& recording, uint32_t endAt) {
  const uint32_t group = recording.groupsUsed;
  if (!vetch.groupsAllowed || vetch.copyWrite - vetch.groupStart < vetch.groupThreshold ||
      group + 1 >= recording.groups.size()) {
    return false;
  }
  recording.groups[group].copyEnd = endAt;
  recording.groups[group].word = kVetchEndWord;
  recording.compare[vetch.compareCursor] = kVetchMarkerGroup;
  recording.pointers[vetch.compareCursor] = group;
  vetch.compareCursor += 1;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
  recording.groupsUsed += 1;
  recording.groups[recording.groupsUsed] = {};
  vetch.groupStart = vetch.copyWrite;
  vetch.primitive.lastEndCompare = kVetchNoPosition;
  vetch.groupsAllowed = true;
  return true;
}

// Writes the primitive's end into the copy and its mark into the compare words.
void RecordPrimitiveEnd(VetchContextState& vetch, VetchRecording& recording, GLenum type, bool whole) {
  const uint32_t endAt = vetch.copyWrite;
  uint32_t* at = recording.CopyWord(endAt);
  PacketWriter(at).Write(kPrimitiveEnd, 0u);
  vetch.copyWrite = endAt + 2;
  if (EndGroupIfFull(vetch, recording, endAt)) return;
  // Only a whole primitive may take the next one in.
  vetch.primitive.lastEndCompare = whole ? vetch.compareCursor : kVetchNoPosition;
  vetch.primitive.lastEndType = type;
  recording.compare[vetch.compareCursor++] = kVetchEndWord;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

void VetchRecordEnd() {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  if (ctx.validation->BeginMode != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  ImmediatePrimitive& primitive = state.immediate;
  VetchRecording& recording = vetch.Current();
  uint32_t* const base = recording.CopyWord(0);
  const bool inCopy = state.openPrimitive != nullptr && state.openPrimitive >= base &&
                      state.openPrimitive < base + recording.CopyWords();
  if (!inCopy) {
    // The primitive went on in the command buffer after a break: the layer's glEnd closes it there.
    G2VetchBreakStream(ctx, kVetchBreakPause);
    return ctx.immediate->glEnd();
  }
  if (primitive.mode == GL_LINE_LOOP && primitive.firstVertexSaved) CloseSplitLoop(ctx, vetch, recording, base);
  ctx.validation->BeginMode = BeginState::kOutside;
  G2ClosePreamble(ctx);  // Into the recording's prefix block.

  const uint32_t vertices = vetch.primitive.vertices;
  const GLenum type = ShortenedType(primitive.mode, vertices);
  if (type != primitive.mode) *state.openPrimitive = G2PrimitiveBeginWord(ctx, type);
  const bool whole = Mergeable(type, vertices);
  if (whole) MergeWithPreviousEnd(state, vetch, recording, type);
  Closed(ctx);
  RecordPrimitiveEnd(vetch, recording, type, whole);
}

}  // namespace

void VetchInstallBeginEnd(DispatchTable& compare, DispatchTable& emit) {
  compare.glBegin = VetchCompareBegin;
  compare.glEnd = VetchCompareEnd;
  emit.glBegin = VetchRecordBegin;
  emit.glEnd = VetchRecordEnd;
}

}  // namespace zrv::gl
