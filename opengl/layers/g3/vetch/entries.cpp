/*
 * Puts a recorded stream behind glBegin, glEnd, glDrawArrays, glDrawElements, glArrayElement,
 * glCallList and glFinish, so that calls which repeat can be matched against words recorded
 * earlier. The G3VetchEnter entries are the way in: they check the call, settle pending validation
 * and switch the context to the compare or the emit table. Compare entries move compareCursor
 * through the recorded words, while record entries append words and command data in the same
 * order. Calls that neither side can hold go to the layer's plain entries. Stream position and the
 * open primitive live in VetchContextState and G3VetchState, which all entries share.
 */
#include "opengl/layers/g3/vetch/entries.h"

#include <algorithm>
#include <array>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/command_prologue.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/draw_arguments.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/dlist/store/execute.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/draw/draw_entries.h"
#include "opengl/layers/g3/draw/fast_path_format.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/validate/path_draw_entries.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/list_capture.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/client_arrays.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// True both while a list is compiled and while one runs; the entries into the recorder then take
// the plain draws. G3VetchReplayListBlock raises listNesting itself, so this holds for the length
// of its capture.
bool InsideList(const GlContext& ctx) { return ctx.validation->ListCompileMode != 0 || ctx.lists->listNesting > 0; }

// Yields 0 or 1, the plain pair of slots in kG3DrawEntries. G3VetchDrawEntries puts the recorder's
// entries into slots 2 and 3, so an index from here cannot send a plain draw back into the
// recorder.
uint32_t DrawVariant(const GlContext& ctx) {
  const PathRecords& paths = *G3(ctx).paths;
  return paths.polygonModeUnfilled || paths.curvettaActive ? 1 : 0;
}

// The layer's own draws, which never lead back into the recorder.
void PlainDrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  kG3DrawEntries.drawArrays[DrawVariant(ctx)](mode, first, count);
}
void PlainDrawElements(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  kG3DrawEntries.drawElements[DrawVariant(ctx)](mode, count, type, indices);
}
void PlainBegin(GlContext& ctx, GLenum mode) { ctx.immediate->plainBeginEntry(mode); }

bool Locked(const GlContext& ctx) { return (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) != 0; }
// An index into the fast-path tables, good only below kG3VetchFormats. The code that indexes those
// tables tests it against that bound first.
uint32_t Format(const GlContext& ctx) { return G3(ctx).paths->arrayFormatIndex; }
bool HasEmulation(const GlContext& ctx) { return G3(ctx).paths->currentEmulationVariant != nullptr; }

// The checks of glDrawArrays, the same as the front end's and the layer's own draw; the count to draw, 0 for nothing.
uint32_t CheckedArrays(GLenum mode, GLint first, GLsizei count) {
  // An error and an empty draw both come back as 0, so the callers need a single test and then
  // just return; the GL error has been set by that time.
  if (const GLenum error = CheckArrayDraw(mode, first, count); error != GL_NO_ERROR) {
    IcdSetGlError(error);
    return 0;
  }
  return count != 0 ? HwWholePrimitives(mode, static_cast<uint32_t>(count)) : 0;
}

uint32_t CheckedElements(GLenum mode, GLsizei count, GLenum type) {
  // A negative count is turned away first, which keeps the later cast to uint32_t in range: -1
  // would otherwise become 4294967295 indices.
  if (count < 0) {
    IcdSetGlError(GL_INVALID_VALUE);
    return 0;
  }
  if (count == 0) return 0;
  if (mode > GL_POLYGON || !IsIndexType(type)) {
    IcdSetGlError(GL_INVALID_ENUM);
    return 0;
  }
  return HwWholePrimitives(mode, static_cast<uint32_t>(count));
}

// A table that is already in force is left alone, so entering the recorder again on the same table
// causes no switch. The result is true on both paths.
bool UseTable(GlContext& ctx, DispatchTable& table) {
  if (ctx.dispatch != &table) IcdSetDispatchTable(ctx, table);
  return true;
}

// The engine would run the pattern of a stippled outline on from triangle to triangle and quad to quad, where GL
// starts it afresh at each, and fill a smooth face unsmoothed: such a primitive is the processor's, recorded or not.
// The stream steps aside for it, as for any call that it does not hold, and takes up again at the next.
bool StepsAsideFor(GlContext& ctx, GLenum mode) {
  if (!G3PrimitiveNeedsProcessor(ctx, mode)) return false;
  G3VetchBreakStream(ctx, kVetchBreakPause);
  return true;
}

// Validation that a pending state change asks for, before a recorder entry goes on through the immediate table.
void ValidateFirst(GlContext& ctx, uint8_t layout) {
  // What the stream has matched so far is flushed before validation can write new state after it.
  // The layout is set ahead of CoreValidateIfPending so that validation runs with the one the
  // coming call needs: 1 for glBegin and glDrawArrays, 0 for glDrawElements.
  G3VetchFlushPending(ctx);
  G3(ctx).arrayStreams->layout.layout = layout;
  CoreValidateIfPending(ctx);
  // The callers go on through ctx.immediate after this. With BeginMode still at kNeedsValidation,
  // a recorder entry reached that way would take its validation branch again.
  ctx.validation->BeginMode = BeginState::kOutside;
}

// The primitive class for a replayed or recorded draw; false when validation took the context off the recorder.
bool InLineForStreams(GlContext& ctx, GLenum mode) {
  // The class update can lead to validation, and validation can swap the dispatch table, so the
  // table in force beforehand is kept to detect that.
  DispatchTable* const table = ctx.dispatch;
  G3VetchUpdateClassForStreams(ctx, mode);
  if (ctx.dispatch == table) return true;
  // The immediate glBegin tells whether validation still wants the recorder. If it is no longer
  // G3VetchEnterBegin, the stream ends for this frame and the caller draws plainly; if it is, only
  // the table was swapped, and the earlier one is put back.
  if (ctx.immediate->glBegin != G3VetchEnterBegin) {
    G3VetchEndForFrame(ctx);
    return false;
  }
  IcdSetDispatchTable(ctx, *table);
  return true;
}

// Two streams share one control word and one swizzle word, so h is the stream count halved and
// rounded up. With 3 streams h is 2, and the block is a header, 2 control words, a header and 2
// swizzle words, 6 in all. Without streams the block is empty and the result is 0. The array has
// room as long as h does not exceed kStreamWords.
uint32_t StreamControlBlock(const GlContext& ctx, std::array<uint32_t, 2 * kStreamWords + 2>& block) {
  const G3ContextState& state = G3(ctx);
  const uint32_t s = state.streamCount;
  if (s == 0) return 0;
  const uint32_t h = (s + 1) / 2;
  uint32_t* at = block.data();
  *at++ = RegistersHeader(streams::kControl, h);
  at = std::copy_n(state.streamControlWords.begin(), h, at);
  *at++ = RegistersHeader(streams::kSwizzle, h);
  at = std::copy_n(state.streamSwizzleWords.begin(), h, at);
  return static_cast<uint32_t>(at - block.data());
}

// Hashes the block behind its packet kind. Recording and comparing both get their word from here,
// so equal stream state gives equal words on both sides; a change to the hash must therefore be
// made in this one place.
uint32_t StreamControlWord(std::span<const uint32_t> block) {
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kStreamControl);
  hasher.Add(block);
  return hasher.Word();
}

// Records the packet layout's stream-control block; false when the command array has no room for it.
bool RecordStreamControl(GlContext& ctx) {
  std::array<uint32_t, 2 * kStreamWords + 2> block{};
  const uint32_t words = StreamControlBlock(ctx, block);
  // The flag goes down before the early return, so that a layout without streams also counts as
  // dealt with.
  G3(ctx).streamLayoutChanged[1] = false;
  if (words == 0) return true;
  // Room must be secured before anything is written. On failure neither the block nor its compare
  // word has been stored, and the callers answer by leaving the recorder and drawing plainly.
  if (!G3VetchReserve(ctx, words)) return false;
  VetchContextState& vetch = Vetch(ctx);
  std::copy_n(block.begin(), words, vetch.Current().CopyWord(vetch.copyWrite));
  vetch.copyWrite += words;
  G3VetchAppendWord(ctx, StreamControlWord(std::span(block).first(words)));
  return true;
}

// The engine is to take register packets: the class and layout for them, with the stream-control words marked stale.
void InLineForPackets(GlContext& ctx) {
  G3(ctx).streamLayoutChanged[1] = true;
  G3VetchFlushPending(ctx);
  StreamLayout& streams = G3(ctx).arrayStreams->layout;
  // classRevalidation is up just for the direct call of ValidateProc, and the layout is already 0
  // by then, so validation runs with the packet layout in place.
  streams.classRevalidation = true;
  streams.layout = 0;
  DispatchTable* const table = ctx.dispatch;
  ctx.validation->ValidateProc(ctx);
  streams.classRevalidation = false;
  // Validation may have installed another table. While the immediate glBegin still leads into the
  // recorder, the table that was in force goes back, so that the next call reaches the stream
  // again.
  if (ctx.dispatch != table && ctx.immediate->glBegin == G3VetchEnterBegin) IcdSetDispatchTable(ctx, *table);
}

// A recorded constant, rewritten with the current value; the engine may still be reading the recording.
void PatchConstants(GlContext& ctx, uint32_t modeWord) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  const uint32_t data = recording.pointers[modeWord + 1];
  // Equal pointers for the mode word and the word after it mean that no constants were stored for
  // this primitive, so there is nothing to rewrite and no need to wait for the engine.
  if (data == recording.pointers[modeWord]) return;
  const uint32_t format = *recording.CopyWord(data - 4);
  KifWaitForLastSubmission(ctx);
  const CurrentAttributes& current = *ctx.current;
  uint32_t* at = recording.CopyWord(data);
  // The write position moves on by just what is written, so the constants lie packed in the order
  // normal, colour, texture coordinate. With a constant normal and texture coordinate but no
  // colour, the texture coordinate starts at word 3 of the data, not at word 7.
  const auto put = [&at](const float* values, int words) {
    for (int i = 0; i < words; ++i) *at++ = std::bit_cast<uint32_t>(values[i]);
  };
  if (format & vetch_format::kConstantNormal) put(current.normals[0].data(), 3);
  if (format & vetch_format::kConstantColor) put(current.color.data(), 4);
  if (format & vetch_format::kConstantTexCoord) put(current.texCoords[0].data(), 4);
  // Unlike the packed data in the recording, this copy has fixed places whatever the format holds:
  // the normal at 0 to 2, the colour at 3 to 6, the texture coordinate at 7 to 10. beginPatched
  // marks it as filled for the open primitive, and both compared glBegin paths clear that mark.
  G3VetchState& own = *G3(ctx).vetchState;
  std::copy_n(current.normals[0].data(), 3, own.beginConstants.begin());
  std::copy_n(current.color.data(), 4, own.beginConstants.begin() + 3);
  std::copy_n(current.texCoords[0].data(), 4, own.beginConstants.begin() + 7);
  own.beginPatched = true;
}

// Runs with compareCursor on the word after the mode word, which stands for the current attributes
// at glBegin. When the values in force give another word, this word and the recorded constants are
// rewritten in place, so the primitive goes on matching instead of missing. It needs openPrimitive
// to be set already.
void PatchInitialAttributes(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  VetchRecording& recording = vetch.Current();
  uint32_t& word = recording.compare[vetch.compareCursor];
  if (word == kG3VetchNoAttributePatch) return;
  const g3::ReadBackPackets& readBack = G3(ctx).readBack;
  const bool pending =
      readBack.colorPacket != nullptr || readBack.normalPacket != nullptr || readBack.texCoord0Packet != nullptr;
  // With no read-back packet waiting, patchedBegin unset and this chain not patched before, the
  // recorded word is taken as it stands, which spares the synchronisation and the hash.
  if (!pending && own.patchedBegin == kG3VetchNone && own.patchedChain != vetch.firstRecording) return;
  // The synchronisation comes before the hash, which would otherwise be taken from attributes that
  // are not up to date.
  if (own.patchedBegin == kG3VetchNone) CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  const uint32_t now = G3VetchCurrentAttributesWord(ctx);
  if (now == word) return;
  word = now;
  PatchConstants(ctx, own.openPrimitive);
  own.patchedBegin = own.openPrimitive;
  // Marking the chain also closes the short path for it: G3VetchBeginQuick refuses a chain whose
  // constants were rewritten, so its later primitives pass through the full entry and are checked
  // here.
  own.patchedChain = vetch.firstRecording;
}

// The way out for a draw that the recorder cannot take: the recorder is left first, and the draw
// then goes to the plain entry, so that it is not lost.
void LeaveThenDrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  G3VetchLeave(ctx);
  PlainDrawArrays(ctx, mode, first, count);
}

void LeaveThenDrawElements(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  G3VetchLeave(ctx);
  PlainDrawElements(ctx, mode, count, type, indices);
}

// The first entry of a frame into the recorder: the positions that the last frame left mean nothing in this one.
void StartOfFrame(GlContext& ctx) {
  G3VetchState& own = *G3(ctx).vetchState;
  const uint32_t frame = Vetch(ctx).frameCount;
  if (own.frame == frame) return;
  // Constants rewritten in a recording stay there when the frame changes, so the chain they belong
  // to has to outlive the reset. Without it the quick begin would accept that chain and skip the
  // check of its constants.
  const void* const patched = own.patchedChain;
  own = {};
  own.frame = frame;
  own.patchedChain = patched;
}

}  // namespace

// Settles validation first, then errors, then the cases that run plainly: inside a list, or in a
// frame that is not replayed. After the table is installed the recorder's entry is called
// directly, because the switch affects calls made through the table from now on and not the one in
// progress.
void G3VetchEnterBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    // The state is changed before the call is sent round again, so that it does not come back to
    // this branch. It goes through ctx.immediate because validation may have put another glBegin
    // there.
    begin = BeginState::kOutside;
    return ctx.immediate->glBegin(mode);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  if (InsideList(ctx) || !G3VetchReplaysThisFrame(ctx)) return PlainBegin(ctx, mode);
  StartOfFrame(ctx);
  DispatchTable& compare = VetchCompareDispatchTable(ctx);
  DispatchTable& emit = VetchEmitDispatchTable(ctx);
  compare.glBegin = G3VetchBegin;
  emit.glBegin = G3VetchRecordBegin;
  emit.glEnd = G3VetchRecordEnd;
  if (G3VetchRecording(ctx)) {
    UseTable(ctx, emit);
    return G3VetchRecordBegin(mode);
  }
  UseTable(ctx, compare);
  G3VetchBegin(mode);
}

void G3VetchEnterDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  // The arguments are checked ahead of the begin state, so an empty draw returns without running
  // validation. The caller's count is passed on, and the recorder's entries cut it to whole
  // primitives themselves.
  if (CheckedArrays(mode, first, count) == 0) return;
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
    return ctx.immediate->glDrawArrays(mode, first, count);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (InsideList(ctx) || !G3VetchReplaysThisFrame(ctx)) return PlainDrawArrays(ctx, mode, first, count);
  StartOfFrame(ctx);
  if (G3VetchRecording(ctx)) {
    UseTable(ctx, VetchEmitDispatchTable(ctx));
    return G3VetchRecordDrawArrays(mode, first, count);
  }
  UseTable(ctx, VetchCompareDispatchTable(ctx));
  G3VetchDrawArrays(mode, first, count);
}

void G3VetchEnterDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  BeginState& begin = ctx.validation->BeginMode;
  if (CheckedElements(mode, count, type) == 0) return;
  if (begin == BeginState::kNeedsValidation) {
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
    return ctx.immediate->glDrawElements(mode, count, type, indices);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (InsideList(ctx) || !G3VetchReplaysThisFrame(ctx)) return PlainDrawElements(ctx, mode, count, type, indices);
  StartOfFrame(ctx);
  if (G3VetchRecording(ctx)) {
    UseTable(ctx, VetchEmitDispatchTable(ctx));
    return G3VetchRecordDrawElements(mode, count, type, indices);
  }
  UseTable(ctx, VetchCompareDispatchTable(ctx));
  G3VetchDrawElements(mode, count, type, indices);
}

const G3DrawEntries& G3VetchDrawEntries() {
  // Built once, on first use, and shared from then on. It starts as a copy of kG3DrawEntries, so
  // slots 0 and 1 keep the plain draws. Slots 2 and 3 hold the same entry, because DrawVariant
  // chooses between the two plain kinds later, when a draw is passed on.
  static const G3DrawEntries entries = [] {
    G3DrawEntries all = kG3DrawEntries;
    all.vetchEnterBegin = G3VetchEnterBegin;
    all.drawArrays[2] = all.drawArrays[3] = G3VetchEnterDrawArrays;
    all.drawElements[2] = all.drawElements[3] = G3VetchEnterDrawElements;
    all.vetchReplaysThisFrame = G3VetchReplaysThisFrame;
    all.vetchEngaged = [](const GlContext& ctx) { return Vetch(ctx).enabled || Vetch(ctx).active; };
    return all;
  }();
  return entries;
}

void G3VetchBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  BeginState& begin = ctx.validation->BeginMode;
  G3(ctx).streamLayoutChanged[0] = true;
  if (begin == BeginState::kNeedsValidation) {
    ValidateFirst(ctx, 1);
    return ctx.immediate->glBegin(mode);
  }
  // Between a compared glBegin and its glEnd the stream, not the begin state, knows that a primitive is open.
  if (begin != BeginState::kOutside || own.openPrimitive != kG3VetchNone) return IcdSetGlError(GL_INVALID_OPERATION);
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  if (!G3VetchComparing(ctx) || StepsAsideFor(ctx, mode)) return PlainBegin(ctx, mode);
  // A miss that G3VetchHandleBeginMiss settles with 0 goes round again, since the stream may then
  // stand somewhere else: class, mode state and mode word are all tested afresh. A nonzero result
  // hands the primitive to the plain glBegin.
  for (;;) {
    if (!InLineForStreams(ctx, mode)) return PlainBegin(ctx, mode);
    // The mode state stands ahead of the mode word in the stream, so it is compared first. On a
    // mismatch the stream pauses before SetPrimitiveModeState runs, and the primitive then goes
    // the plain way.
    if (HasEmulation(ctx) && G3VetchComparePrimitiveModeState(ctx, mode) != 0) {
      G3VetchBreakStream(ctx, kVetchBreakPause);
      CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
      return PlainBegin(ctx, mode);
    }
    // The changed-mode bit is masked off, so a word that carries it still matches its mode.
    // G3VetchBeginQuick does not mask it and leaves such words to this entry.
    if ((vetch.compareCursor.Peek() & ~kG3VetchModeChanged) == mode) break;
    if (G3VetchHandleBeginMiss(ctx, mode) != 0) return PlainBegin(ctx, mode);
  }
  // A glBegin owns two words, the mode and the attributes. With the cursor at 40, openPrimitive
  // becomes 40, the patch check reads word 41 and the cursor ends at 42. The order matters:
  // PatchConstants finds the constants through openPrimitive, and PatchInitialAttributes reads at
  // the cursor before its last step.
  own.openPrimitive = vetch.compareCursor++;
  own.primitiveMode = mode;
  own.beginPatched = false;
  PatchInitialAttributes(ctx);
  G3VetchArmQuickBegin(ctx);
  vetch.compareCursor += 1;
}

// Takes the straight match in one test and passes everything else, errors and pending validation
// included, to G3VetchBegin. It steps over the mode and attribute words together without reading
// the second, which is why a chain with rewritten constants must be kept out.
void G3VetchBeginQuick(GLenum mode) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  // A mode word may carry the changed-mode bit, which no mode has: a value with it is the full entry's error.
  // In a chain whose constants were rewritten, the full entry checks them.
  if (mode <= GL_POLYGON && G3VetchComparing(ctx) && own.openPrimitive == kG3VetchNone &&
      ctx.validation->BeginMode == BeginState::kOutside && vetch.compareCursor.Peek() == mode &&
      own.patchedChain != vetch.firstRecording && !G3PrimitiveNeedsProcessor(ctx, mode)) {
    own.openPrimitive = vetch.compareCursor;
    own.primitiveMode = mode;
    own.beginPatched = false;
    vetch.compareCursor += 2;
    return;
  }
  G3VetchBegin(mode);
}

void G3VetchEnd() {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  if (own.openPrimitive == kG3VetchNone || !G3VetchComparing(ctx)) {
    // Not inside a compared primitive: the immediate glEnd decides.
    return ctx.immediate->glEnd();
  }
  // Either the primitive's end word or the end marker closes it. The cursor is only peeked at, so
  // after a mismatch it still stands on the word that failed when G3VetchHandleEndMiss takes over.
  const uint32_t word = vetch.compareCursor.Peek();
  if (word == kG3VetchWordEnd || word == kVetchMarkerEnd) {
    // The constants that the primitive's glBegin patched are the values in force at its end; a send or break after
    // the calls that follow it must not bring them back.
    G3VetchRestorePatchedAttributes(ctx);
    own.openPrimitive = kG3VetchNone;
    vetch.compareCursor += 1;
    return;
  }
  G3VetchHandleEndMiss(ctx);
}

void G3VetchDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  const uint32_t whole = CheckedArrays(mode, first, count);
  if (whole == 0) return;
  G3VetchArmBegin(ctx);
  G3(ctx).streamLayoutChanged[0] = true;
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kNeedsValidation) {
    ValidateFirst(ctx, 1);
    return ctx.immediate->glDrawArrays(mode, first, count);
  }
  if (begin != BeginState::kOutside || G3(ctx).vetchState->openPrimitive != kG3VetchNone) {
    return IcdSetGlError(GL_INVALID_OPERATION);
  }
  if (!G3VetchComparing(ctx) || StepsAsideFor(ctx, mode)) return PlainDrawArrays(ctx, mode, first, count);
  if (!InLineForStreams(ctx, mode)) return PlainDrawArrays(ctx, mode, first, count);
  const auto n = static_cast<GLsizei>(whole);
  // Locked arrays and formats beyond the fast-path tables leave the recorder. The same test keeps
  // the table index further down in bounds.
  if (Locked(ctx) || Format(ctx) >= kG3VetchFormats) return LeaveThenDrawArrays(ctx, mode, first, n);
  if (HasEmulation(ctx) && G3VetchComparePrimitiveModeState(ctx, mode) != 0) {
    // A mode-state mismatch does not give up the recorder here. The flush has to come first, or
    // the new state would overtake draws that were matched before it.
    G3VetchFlushPending(ctx);
    CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
    return PlainDrawArrays(ctx, mode, first, n);
  }
  const G3VetchDrawArraysMember member = G3VetchDrawArraysFastPathTable[Format(ctx)];
  // The member returns 0 when nothing more is to be done for the draw. Any other result, or a
  // format without a member, leaves the recorder and draws plainly.
  if (member == nullptr || member(ctx, mode, first, n) != 0) LeaveThenDrawArrays(ctx, mode, first, n);
}

void G3VetchRecordDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GlContext& ctx = CurrentContext();
  const uint32_t whole = CheckedArrays(mode, first, count);
  if (whole == 0) return;
  BeginState& begin = ctx.validation->BeginMode;
  // The first recorded draw turns capture on and forces a validation, so that the state is
  // validated with captureActive set. When the call comes round again the flag is up, and this
  // step does not ask for a second one.
  if (!G3(ctx).paths->captureActive) {
    G3(ctx).paths->captureActive = true;
    begin = BeginState::kNeedsValidation;
  }
  G3(ctx).streamLayoutChanged[0] = true;
  if (begin == BeginState::kNeedsValidation) {
    ValidateFirst(ctx, 1);
    return ctx.immediate->glDrawArrays(mode, first, count);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (!G3VetchRecording(ctx) || StepsAsideFor(ctx, mode)) return PlainDrawArrays(ctx, mode, first, count);
  if (!InLineForStreams(ctx, mode)) return PlainDrawArrays(ctx, mode, first, count);
  const auto n = static_cast<GLsizei>(whole);
  if (Locked(ctx) || Format(ctx) >= kG3VetchFormats) return LeaveThenDrawArrays(ctx, mode, first, n);
  if (HasEmulation(ctx) && !G3VetchRecordPrimitiveModeState(ctx, mode)) {
    G3VetchFlushRecorded(ctx);
    CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
    return PlainDrawArrays(ctx, mode, first, n);
  }
  const G3VetchDrawArraysMember member = G3VetchDrawArraysFastPathTable[kG3VetchRecordHalf + Format(ctx)];
  // 0 means that the draw is recorded, 1 asks for a second try with its vertices as packets, and
  // other values give the recorder up. A missing member counts as 2, so it skips the second try.
  uint32_t result = member != nullptr ? member(ctx, mode, first, n) : 2;
  if (result == 1) {
    InLineForPackets(ctx);
    // InLineForPackets marks the stream control stale, and the new block has to be in the
    // recording ahead of the packets that are drawn with it.
    if (G3(ctx).streamLayoutChanged[1] && !RecordStreamControl(ctx)) return LeaveThenDrawArrays(ctx, mode, first, n);
    result = G3VetchRecordDrawArraysImmediate(ctx, mode, first, n);
  }
  if (result != 0) LeaveThenDrawArrays(ctx, mode, first, n);
}

void G3VetchDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  const uint32_t whole = CheckedElements(mode, count, type);
  if (whole == 0) return;
  G3VetchArmBegin(ctx);
  G3ContextState& state = G3(ctx);
  // The test needs the old layout, so it stands before ValidateFirst, which sets the layout to 0.
  // When the call comes round after validation the flag is still up, although the layout no longer
  // shows the change.
  if (state.arrayStreams->layout.layout != 0) state.streamLayoutChanged[1] = true;
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kNeedsValidation) {
    ValidateFirst(ctx, 0);
    return ctx.immediate->glDrawElements(mode, count, type, indices);
  }
  if (begin != BeginState::kOutside || state.vetchState->openPrimitive != kG3VetchNone) {
    return IcdSetGlError(GL_INVALID_OPERATION);
  }
  if (!G3VetchComparing(ctx) || StepsAsideFor(ctx, mode)) return PlainDrawElements(ctx, mode, count, type, indices);
  G3VetchUpdateClassForPackets(ctx, mode);
  const auto n = static_cast<GLsizei>(whole);
  if (Locked(ctx) || Format(ctx) >= kG3VetchFormats) return LeaveThenDrawElements(ctx, mode, n, type, indices);
  // Stream control is compared only when it was marked stale, then the mode state, then the draw
  // itself. G3VetchRecordDrawElements writes its words in that order, so the two functions have to
  // be changed together.
  if (state.streamLayoutChanged[1]) {
    state.streamLayoutChanged[1] = false;
    G3VetchCompareStreamControl(ctx);
  }
  if (HasEmulation(ctx) && G3VetchComparePrimitiveModeState(ctx, mode) != 0) {
    G3VetchFlushPending(ctx);
    CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
    return PlainDrawElements(ctx, mode, n, type, indices);
  }
  const G3VetchDrawElementsMember member = G3VetchDrawElementsFastPathTable[Format(ctx)];
  if (member == nullptr || member(ctx, mode, n, type, indices) != 0) {
    LeaveThenDrawElements(ctx, mode, n, type, indices);
  }
}

void G3VetchRecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GlContext& ctx = CurrentContext();
  const uint32_t whole = CheckedElements(mode, count, type);
  if (whole == 0) return;
  G3ContextState& state = G3(ctx);
  BeginState& begin = ctx.validation->BeginMode;
  if (!state.paths->captureActive) {
    state.paths->captureActive = true;
    begin = BeginState::kNeedsValidation;
  }
  if (state.arrayStreams->layout.layout != 0) state.streamLayoutChanged[1] = true;
  if (begin == BeginState::kNeedsValidation) {
    ValidateFirst(ctx, 0);
    return ctx.immediate->glDrawElements(mode, count, type, indices);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (!G3VetchRecording(ctx) || StepsAsideFor(ctx, mode)) {
    return PlainDrawElements(ctx, mode, count, type, indices);
  }
  G3VetchUpdateClassForPackets(ctx, mode);
  const auto n = static_cast<GLsizei>(whole);
  if (Locked(ctx) || Format(ctx) >= kG3VetchFormats) return LeaveThenDrawElements(ctx, mode, n, type, indices);
  // RecordStreamControl lowers the flag itself. If it finds no room, the draw must not be recorded
  // without its block, so the recorder is left.
  if (state.streamLayoutChanged[1] && !RecordStreamControl(ctx)) {
    return LeaveThenDrawElements(ctx, mode, n, type, indices);
  }
  if (HasEmulation(ctx) && !G3VetchRecordPrimitiveModeState(ctx, mode)) {
    G3VetchFlushRecorded(ctx);
    CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
    return PlainDrawElements(ctx, mode, n, type, indices);
  }
  const G3VetchDrawElementsMember member = G3VetchDrawElementsFastPathTable[kG3VetchRecordHalf + Format(ctx)];
  if (member == nullptr || member(ctx, mode, n, type, indices) != 0) {
    LeaveThenDrawElements(ctx, mode, n, type, indices);
  }
}

// Takes one word from the stream whether or not it matches. A match moves groupStart to the
// command at the new cursor. After a mismatch that G3VetchHandleMiss does not settle, the block is
// written straight into the packet stream, unless it is empty. The result is 0 on every path.
uint32_t G3VetchCompareStreamControl(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  std::array<uint32_t, 2 * kStreamWords + 2> block{};
  const uint32_t words = StreamControlBlock(ctx, block);
  const uint32_t word = words == 0 ? StreamControlWord({}) : StreamControlWord(std::span(block).first(words));
  const uint32_t recorded = vetch.compareCursor.Take();
  if (recorded == word) {
    vetch.groupStart = G3VetchCommandAt(vetch, vetch.compareCursor);
    return 0;
  }
  if (G3VetchHandleMiss(ctx, word) == 0 || words == 0) return 0;
  PacketWriter out = ReservePackets(ctx, words);
  out.PutWords(std::span(block).first(words));
  return 0;
}

// Returns 1 when the words cannot be formed or do not match, and leaves the cursor where it was,
// so the caller can still flush or pause at that point. Unchanged state returns 0 without using up
// a word; a match uses up one.
uint32_t G3VetchComparePrimitiveModeState(GlContext& ctx, GLenum mode) {
  VetchContextState& vetch = Vetch(ctx);
  std::array<uint32_t, 10> words{};
  bool unchanged = false;
  if (!G3VetchModeStateWords(ctx, mode, words, unchanged)) return 1;
  if (unchanged) return 0;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kModeState);
  hasher.Add(words);
  if (vetch.compareCursor.Peek() != hasher.Word()) return 1;
  vetch.compareCursor += 1;
  vetch.groupStart = G3VetchCommandAt(vetch, vetch.compareCursor);
  return 0;
}

void G3VetchArrayElement(GLint element) {
  GlContext& ctx = CurrentContext();
  // Outside a primitive the element was not recorded: the stream pauses for the immediate entry, as for any call it
  // does not hold, and compares again from the next glBegin or draw.
  if (G3(ctx).vetchState->openPrimitive == kG3VetchNone) {
    G3VetchBreakStream(ctx, kVetchBreakPause);
    return ctx.immediate->glArrayElement(element);
  }
  // The bound is tested before the lookup. A format that has no member ends the stream here,
  // whereas an element outside a primitive merely pauses it.
  const G3VetchElementMember member =
      Format(ctx) < kG3VetchFormats ? G3VetchArrayElementFastPathTable[Format(ctx)] : nullptr;
  if (member == nullptr) {
    G3VetchBreakStream(ctx, kVetchBreakEnd);
    return ctx.immediate->glArrayElement(element);
  }
  if (member(ctx, element) != 0) ctx.immediate->glArrayElement(element);
}

void G3VetchRecordArrayElement(GLint element) {
  GlContext& ctx = CurrentContext();
  G3VetchState& own = *G3(ctx).vetchState;
  if (!G3VetchRecording(ctx)) return ctx.immediate->glArrayElement(element);
  // Outside a primitive the element is what the immediate entry makes of it, after what was recorded before it.
  if (own.openPrimitive == kG3VetchNone) {
    G3VetchBreakStream(ctx, kVetchBreakPause);
    return ctx.immediate->glArrayElement(element);
  }
  own.attributesSet |= vetch_layout::kPosition3;
  const uint32_t format = Format(ctx);
  // What the enabled arrays supply is added to attributesSet before the first block is opened;
  // once a block is open, elements add nothing but the position bit. Three-float colours count as
  // kColor3, byte and four-float colours as kColor4.
  if (!own.blockOpen) {
    if (fast_path_index::Normal::Get(format)) own.attributesSet |= vetch_layout::kNormal;
    const FastColor color = fast_path_index::Color::Get(format);
    if (color == FastColor::kThreeFloats) own.attributesSet |= vetch_layout::kColor3;
    if (color == FastColor::kBytes || color == FastColor::kFourFloats) own.attributesSet |= vetch_layout::kColor4;
    if (fast_path_index::TexCoord::Get(format)) own.attributesSet |= vetch_layout::kTexCoord2;
    if (!G3VetchOpenFirstBlock(ctx)) return ctx.immediate->glArrayElement(element);
  }
  const G3VetchElementMember member =
      format < kG3VetchFormats ? G3VetchArrayElementFastPathTable[kG3VetchRecordHalf + format] : nullptr;
  if (member != nullptr && member(ctx, element) != 0) return;
  // Recording stops before the element goes to the immediate entry, so the element that could not
  // be recorded is still drawn and the ones before it keep their place.
  G3VetchStopRecording(ctx);
  ctx.immediate->glArrayElement(element);
}

namespace {

// Between glBegin and glEnd glFinish is an error that does nothing. There the stream, not the begin state, knows that
// a primitive is open, and what was matched or recorded of it is no whole block to send.
bool RefusedInsideStreamPrimitive(GlContext& ctx) {
  if (G3(ctx).vetchState->openPrimitive == kG3VetchNone) return false;
  IcdSetGlError(GL_INVALID_OPERATION);
  return true;
}

}  // namespace

void G3VetchFinish() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsideStreamPrimitive(ctx)) return;
  // The matched commands have to be sent before the immediate glFinish, which would otherwise wait
  // without covering them.
  G3VetchFlushPending(ctx);
  ctx.immediate->glFinish();
}

void G3VetchRecordFinish() {
  GlContext& ctx = CurrentContext();
  if (RefusedInsideStreamPrimitive(ctx)) return;
  G3VetchFlushRecorded(ctx);
  ctx.immediate->glFinish();
}

namespace {

// A glCallList replays with the streams' layout and no primitive class.
void ListInLine(GlContext& ctx) {
  StreamLayout& streams = G3(ctx).arrayStreams->layout;
  BeginState& begin = ctx.validation->BeginMode;
  if (begin == BeginState::kNeedsValidation) {
    G3VetchFlushPending(ctx);
    streams.layout = 1;
    streams.primitiveClass = 0;
    CoreValidateIfPending(ctx);
    begin = BeginState::kOutside;
    return;
  }
  if (begin == BeginState::kOutside && (streams.layout != 1 || streams.primitiveClass != 0)) {
    G3VetchFlushPending(ctx);
    streams.classRevalidation = true;
    streams.layout = 1;
    streams.primitiveClass = 0;
    ctx.validation->ValidateProc(ctx);
    streams.classRevalidation = false;
  }
}

// The list runs as it would without the recorder, which gives the stream up for it.
void RunListPlainly(GlContext& ctx, GLuint name) {
  VetchContextState& vetch = Vetch(ctx);
  // Putting the plain entry back into the immediate table makes later list calls made through that
  // table bypass the recorder too.
  if (vetch.plainCallList != nullptr) ctx.immediate->glCallList = vetch.plainCallList;
  G3VetchBreakStream(ctx, kVetchBreakPause);
  // Without the system library's hook the context's own glCallList is the plain one.
  const auto plain = vetch.plainCallList != nullptr ? vetch.plainCallList : ctx.immediate->glCallList;
  plain(name);
}

}  // namespace

void G3VetchCallList(GLuint list) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchComparing(ctx)) return RunListPlainly(ctx, list);
  ListInLine(ctx);
  VetchContextState& vetch = Vetch(ctx);
  // The list's word is used up before it is judged, and position keeps its place so that its
  // command can still be found.
  const uint32_t position = vetch.compareCursor++;
  const uint32_t word = vetch.Current().compare[position];
  const uint32_t mask = G3(ctx).paths->vetchListMask;
  // The word holds the list name xored with kG3VetchListKey, and just the bits under the name mask
  // are compared. A flag bit that vetchListMask selects, or a marker, rules the word out.
  // G3VetchMatchedList comes last, so it is asked only about a word that already fits.
  if ((word & mask & kG3VetchListFlagMask) == 0 &&
      (word & kG3VetchListNameMask) == ((list ^ kG3VetchListKey) & kG3VetchListNameMask) && !IsVetchMarker(word) &&
      G3VetchMatchedList(ctx, G3VetchCommandAt(vetch, position))) {
    return;
  }
  G3VetchRewindStream(ctx, list);
}

void G3VetchRecordCallList(GLuint list) {
  GlContext& ctx = CurrentContext();
  // Lives until the end of the function, so it spans the whole call that follows.
  const ListExecution execution(ctx);
  DlCallListThroughLayer(ctx, list);
}

void G3VetchReplayListBlock(GlContext& ctx, const DisplayList& list) {
  VetchContextState& vetch = Vetch(ctx);
  ctx.lists->listNesting += 1;
  // Stands before the capture test, because validation can change the dispatch table and the test
  // asks whether the emit table is still in force.
  ListInLine(ctx);
  const bool capture = G3VetchRecording(ctx) && ctx.dispatch == &VetchEmitDispatchTable(ctx) &&
                       G3(ctx).vetchState->openPrimitive == kG3VetchNone &&
                       (list.vetchReplayWord & G3(ctx).paths->vetchListMask & kG3VetchListFlagMask) == 0;
  // A list that does not qualify counts as aborted, so it takes the same way as a capture that
  // failed: the stream pauses and the list is executed. A result that is neither captured nor
  // aborted executes the list without another break.
  const G3ListCapture captured = capture ? G3VetchCaptureList(ctx, list) : G3ListCapture::kAborted;
  // The nesting is lowered before DlExecuteList, so that the plain run does not start with the
  // level that was added for the capture.
  ctx.lists->listNesting -= 1;
  if (captured == G3ListCapture::kCaptured) return;
  // What cannot be captured runs as it would without the recorder, and its calls from now on run plainly.
  if (vetch.plainCallList != nullptr) ctx.immediate->glCallList = vetch.plainCallList;
  if (captured == G3ListCapture::kAborted) G3VetchBreakStream(ctx, kVetchBreakPause);
  DlExecuteList(ctx, list.name);
}

}  // namespace zrv::gl
