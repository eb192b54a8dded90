// Calls whose compare word differs from the recorded one: the stream may go on in the next recording, the application
// may have left a call out or put one in, or the same primitive may lie further on. Each handler finds its place again
// or sends what matched and has the caller run the call immediately.
#include <algorithm>
#include <array>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

constexpr uint32_t kMaxMisses = 64;
constexpr uint64_t kMaxSkippedWords = 0x100000;
constexpr uint32_t kShortWindow = 32;
constexpr uint32_t kLongWindow = 150000;
constexpr uint32_t kBeginWindow = 2500;

bool OverLimits(const VetchContextState& vetch) {
  return vetch.missCount > kMaxMisses || vetch.skippedWords > kMaxSkippedWords;
}

bool IsModeWord(uint32_t word) { return (word & ~kG3VetchModeChanged) <= GL_POLYGON; }

bool IsGroupFor(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p, uint32_t word) {
  return p < G3VetchWrittenWords(vetch, recording) && recording.compare[p] == kVetchMarkerGroup &&
         recording.groups[recording.pointers[p]].word == word;
}

bool IsEndWord(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  const uint32_t word = recording.compare[p];
  return word == kG3VetchWordEnd || word == kVetchMarkerEnd || IsGroupFor(vetch, recording, p, kG3VetchWordEnd);
}

bool IsPrimitiveBegin(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  if (!IsModeWord(recording.compare[p])) return false;
  if (p > 0 && recording.compare[p - 1] == kVetchMarkerEnd) return true;
  return (*recording.CopyWord(G3VetchCommandAtIn(vetch, recording, p)) & vetch_packet::kRecordedRegisterBits) ==
         vetch_packet::kStreamControlRegister;
}

// The nearest primitive begin at or before p, not past a recording change or the recording's first word.
uint32_t BeginBefore(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  for (uint32_t at = p + 1; at-- > 0;) {
    if (recording.compare[at] == kVetchMarkerNextRecording) return kG3VetchNone;
    if (IsPrimitiveBegin(vetch, recording, at)) return at;
  }
  return kG3VetchNone;
}

// At a recording's end marker: the group that the end closed is culled or sent, or what is pending is sent; then the
// next recording is current. `flushOnly` always sends (the list handler's form).
bool NextRecording(GlContext& ctx, bool flushOnly) {
  VetchContextState& vetch = Vetch(ctx);
  const VetchRecording& recording = vetch.Current();
  const uint32_t after = vetch.compareCursor + 1;
  if (IsGroupFor(vetch, recording, after, kVetchMarkerNextRecording)) {
    vetch.compareCursor = after + 1;
    if (flushOnly) {
      G3VetchFlushPending(ctx);
    } else {
      G3VetchCloseBboxGroup(ctx);
    }
  } else {
    G3VetchFlushPending(ctx);
  }
  if (!VetchNextRecording(ctx)) return false;
  vetch.lastIssuedCompare = 0;
  return true;
}

// The block of a carried primitive holds the constants recorded with it. When the primitive's glBegin rewrote its
// first block's, this one gets the same values before any of it is sent.
void PatchCarriedConstants(GlContext& ctx, uint32_t modeWord) {
  G3VetchState& state = *G3(ctx).vetchState;
  if (!state.beginPatched) return;
  VetchRecording& recording = Vetch(ctx).Current();
  const uint32_t data = recording.pointers[modeWord + 1];
  if (data == recording.pointers[modeWord]) return;
  const uint32_t format = *recording.CopyWord(data - 4);
  std::array<uint32_t, 11> words{};
  uint32_t count = 0;
  const auto take = [&](uint32_t from, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) words[count++] = std::bit_cast<uint32_t>(state.beginConstants[from + i]);
  };
  if (format & vetch_format::kConstantNormal) take(0, 3);
  if (format & vetch_format::kConstantColor) take(3, 4);
  if (format & vetch_format::kConstantTexCoord) take(7, 4);
  uint32_t* const at = recording.CopyWord(data);
  if (count == 0 || std::equal(words.begin(), words.begin() + count, at)) return;
  // The engine may still be reading the recording from the last frame.
  KifWaitForLastSubmission(ctx);
  std::copy_n(words.begin(), count, at);
  state.patchedBegin = modeWord;
}

// Inside a primitive the stream goes on in the next recording's first words; a primitive carried over from the full
// recording opens it with its mode and attribute words, which stand for no call.
void GoOnInPrimitive(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  if (state.openPrimitive == kG3VetchNone) return;
  const VetchRecording& now = vetch.Current();
  state.openPrimitive = vetch.compareCursor;
  if (now.carriedBegin == vetch.compareCursor) {
    state.primitiveMode = now.compare[vetch.compareCursor] & ~kG3VetchModeChanged;
    PatchCarriedConstants(ctx, vetch.compareCursor);
    vetch.compareCursor += 2;
  }
}

// The recording after this one stopped inside the open primitive, before any of it was recorded there: the stream
// ends with what this recording holds of the primitive, which immediate mode takes over.
bool StreamEndsInPrimitive(const VetchContextState& vetch, const G3VetchState& state) {
  const VetchRecording* next = vetch.Current().next;
  return state.openPrimitive != kG3VetchNone && next != nullptr && next->compareUsed > 0 &&
         next->compare[0] == kVetchMarkerInvalid;
}

// Where a stream that is left hands over: the primitive's begin, from which the next glBegin compares again.
uint32_t GiveUp(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchBreakStream(ctx, kVetchBreakPause);
  const uint32_t begin = BeginBefore(vetch, vetch.Current(), vetch.compareCursor);
  vetch.compareCursor = begin != kG3VetchNone ? begin : 0;
  vetch.lastIssuedCompare = vetch.compareCursor;
  vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, vetch.compareCursor);
  return 1;
}

struct Found {
  VetchRecording* recording = nullptr;
  uint32_t position = kG3VetchNone;
  uint64_t skipped = 0;
};

// The general handler's search for the same primitive further on: the word in a later primitive whose words since its
// begin equal the current primitive's.
Found SearchPrimitive(const VetchContextState& vetch, uint32_t word, uint32_t window) {
  VetchRecording* recording = vetch.currentRecording;
  const uint32_t cursor = vetch.compareCursor;
  const uint32_t o = BeginBefore(vetch, *recording, cursor > 0 ? cursor - 1 : 0);
  if (o == kG3VetchNone) return {};
  const VetchRecording& own = *recording;
  uint32_t ends = 0;
  uint64_t passed = 0;
  uint32_t p = cursor + 1;
  for (uint32_t looked = 0; looked < window; ++looked, ++p) {
    if (p >= G3VetchWrittenWords(vetch, *recording)) return {};
    const uint32_t at = recording->compare[p];
    if (at == kVetchMarkerInvalid) return {};
    if (at == kVetchMarkerNextRecording) {
      if (recording->next == nullptr) return {};
      passed += p;
      recording = recording->next;
      p = static_cast<uint32_t>(-1);
      continue;
    }
    if (IsEndWord(vetch, *recording, p)) ++ends;
    if (at != word || ends == 0) continue;
    const uint32_t q = BeginBefore(vetch, *recording, p - 1);
    if (q == kG3VetchNone) return {};
    const uint32_t length = cursor - o;
    if (p - q != length) continue;
    if ((recording->compare[q] & ~kG3VetchModeChanged) != (own.compare[o] & ~kG3VetchModeChanged)) continue;
    if (!std::equal(own.compare.data() + o + 2, own.compare.data() + cursor, recording->compare.data() + q + 2)) {
      continue;
    }
    const uint64_t skipped = recording == vetch.currentRecording ? p - cursor + 2 : passed - cursor + p;
    return {recording, p, skipped};
  }
  return {};
}

// Back to where the stream left the recording, once the primitive that it went on with is done.
uint32_t ResumeAtResyncSource(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  G3VetchBreakStream(ctx, kVetchBreakPause);
  vetch.compareCursor = state.resyncSource;
  vetch.lastIssuedCompare = vetch.compareCursor;
  vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, vetch.compareCursor);
  return 1;
}

// The stream goes on at the primitive found: what the recording holds before this primitive runs, and replay takes
// up the found one from its begin.
void ResyncAt(GlContext& ctx, const Found& found) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  VetchRecording& own = vetch.Current();
  const uint32_t o = BeginBefore(vetch, own, vetch.compareCursor - 1);
  const uint32_t q = BeginBefore(vetch, *found.recording, found.position - 1);
  vetch.skippedWords += found.skipped;
  vetch.compareCursor = o;
  vetch.copyWrite = G3VetchCommandAt(vetch, o);
  G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
  if (found.recording != &own) {
    VetchSetRecording(ctx, *found.recording);
    state.resyncTarget = kG3VetchNone;
  } else {
    state.resyncTarget = q;
  }
  vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, q);
  vetch.lastIssuedCompare = q;
  G3VetchArmBegin(ctx);
  state.resyncSource = o;
  state.openPrimitive = q;
  vetch.compareCursor = found.position + 1;
}

}  // namespace

uint32_t G3VetchHandleMiss(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  vetch.compareCursor -= 1;
  uint32_t missed = vetch.compareCursor.Peek();
  if (missed == kVetchMarkerNextRecording && StreamEndsInPrimitive(vetch, state)) {
    G3VetchBreakStream(ctx, kVetchBreakIssue);
    return 1;
  }
  if (missed == kVetchMarkerNextRecording) {
    if (NextRecording(ctx, false)) {
      GoOnInPrimitive(ctx);
      if (vetch.compareCursor.Peek() == word) {
        vetch.compareCursor += 1;
        return 0;
      }
      missed = vetch.compareCursor.Peek();
    }
  } else if (missed == kVetchMarkerInvalid) {
    G3VetchBreakStream(ctx, kVetchBreakIssue);
    return 1;
  }
  if (OverLimits(vetch)) {
    G3VetchBreakStream(ctx, kVetchBreakEnd);
    return 1;
  }
  vetch.missCount += 1;
  if (state.openPrimitive == kG3VetchNone) {
    G3VetchFlushPending(ctx);
    return 1;
  }
  if (state.openPrimitive == state.resyncTarget) return ResumeAtResyncSource(ctx);
  const bool shortWindow = state.primitiveMode == GL_LINE_LOOP || state.primitiveMode == GL_QUADS;
  const Found found = SearchPrimitive(vetch, word, shortWindow ? kShortWindow : kLongWindow);
  if (found.recording == nullptr) return GiveUp(ctx);
  ResyncAt(ctx, found);
  return 0;
}

uint32_t G3VetchHandleArrayElementMiss(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Vetch(ctx);
  vetch.compareCursor -= 1;
  const uint32_t missed = vetch.compareCursor.Peek();
  if (missed != kVetchMarkerNextRecording || StreamEndsInPrimitive(vetch, *G3(ctx).vetchState)) {
    G3VetchBreakStream(
        ctx, missed != kVetchMarkerNextRecording && missed != kVetchMarkerInvalid ? kVetchBreakEnd : kVetchBreakIssue);
    return 1;
  }
  if (NextRecording(ctx, false)) {
    GoOnInPrimitive(ctx);
    if (vetch.compareCursor.Peek() == word) {
      vetch.compareCursor += 1;
      return 0;
    }
  }
  G3VetchBreakStream(ctx, kVetchBreakEnd);
  return 1;
}

uint32_t G3VetchHandleDrawMiss(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording* recording = &vetch.Current();
  if (IsGroupFor(vetch, *recording, vetch.compareCursor, word)) {
    vetch.compareCursor += 1;
    G3VetchCloseBboxGroup(ctx);
    return 0;
  }
  uint32_t missed = recording->compare[vetch.compareCursor];
  if (missed == kVetchMarkerNextRecording && NextRecording(ctx, false)) {
    recording = &vetch.Current();
    if (recording->compare[vetch.compareCursor] == word) {
      vetch.compareCursor += 1;
      return 0;
    }
    missed = recording->compare[vetch.compareCursor];
  }
  if (missed == kVetchMarkerInvalid) {
    G3VetchBreakStream(ctx, kVetchBreakIssue);
    return 1;
  }
  vetch.missCount += 1;
  const uint32_t from = vetch.compareCursor;
  const uint32_t last = std::min(G3VetchWrittenWords(vetch, *recording), from + 1 + kBeginWindow);
  for (uint32_t p = from + 1; p < last; ++p) {
    const uint32_t at = recording->compare[p];
    if (at == kVetchMarkerNextRecording || at == kVetchMarkerInvalid) return 1;
    if (at != word && !IsGroupFor(vetch, *recording, p, word)) continue;
    vetch.skippedWords += p - from + 2;
    vetch.copyWrite = G3VetchCommandAt(vetch, from);
    G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
    vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, p);
    vetch.compareCursor = vetch.lastIssuedCompare = p + 1;
    vetch.copyWrite = vetch.copyIssued;
    return 0;
  }
  return 1;
}

uint32_t G3VetchHandleBeginMiss(GlContext& ctx, GLenum mode) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t missed = vetch.compareCursor.Peek();
  if (missed == kVetchMarkerNextRecording) {
    if (NextRecording(ctx, false) && (vetch.compareCursor.Peek() & ~kG3VetchModeChanged) == mode) {
      return 0;
    }
    // The frame no longer follows its recordings where one ends; the next is not searched.
    G3VetchBreakStream(ctx, kVetchBreakEnd);
    return 1;
  }
  if (missed == kVetchMarkerInvalid) {
    G3VetchBreakStream(ctx, kVetchBreakIssue);
    return 1;
  }
  if (OverLimits(vetch)) {
    G3VetchBreakStream(ctx, kVetchBreakEnd);
    return 1;
  }
  vetch.missCount += 1;
  const VetchRecording& recording = vetch.Current();
  const uint32_t from = vetch.compareCursor;
  const uint32_t last = std::min(G3VetchWrittenWords(vetch, recording), from + 1 + kBeginWindow);
  for (uint32_t p = from + 1; p < last; ++p) {
    const uint32_t at = recording.compare[p];
    if (at == kVetchMarkerNextRecording || at == kVetchMarkerInvalid) break;
    if ((at & ~kG3VetchModeChanged) != mode) continue;
    const uint32_t* commands = recording.CopyWord(G3VetchCommandAtIn(vetch, recording, p));
    const bool opensBlock =
        CommandPacketHeader::FirstRegister::Get(commands[0]) == vetch_packet::kStreamControlRegister ||
        ((commands[0] == vetch_packet::kPrimitiveType || commands[0] == vetch_packet::kNop) && commands[1] < 64);
    if (!opensBlock) continue;
    vetch.skippedWords += p - from + 2;
    G3VetchFlushPending(ctx);
    vetch.compareCursor = vetch.lastIssuedCompare = p;
    vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, p);
    G3VetchArmBegin(ctx);
    return 0;
  }
  G3VetchBreakStream(ctx, kVetchBreakEnd);
  return 1;
}

void G3VetchHandleEndMiss(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  const VetchRecording& recording = vetch.Current();
  if (IsGroupFor(vetch, recording, vetch.compareCursor, kG3VetchWordEnd)) {
    // As at a matched glEnd: the constants that the primitive's glBegin patched are the values in force at its end.
    G3VetchRestorePatchedAttributes(ctx);
    state.openPrimitive = kG3VetchNone;
    vetch.compareCursor += 1;
    G3VetchCloseBboxGroup(ctx);
    return;
  }
  // The application ended the primitive before the recording did: what matched of it is drawn immediately.
  vetch.copyWrite = G3VetchCommandAt(vetch, vetch.compareCursor);
  const uint32_t open = state.openPrimitive;
  const uint32_t blockStart = open != kG3VetchNone ? G3VetchCommandAt(vetch, open) : vetch.copyWrite;
  if (blockStart > vetch.copyIssued) {
    const uint32_t cursor = std::exchange(vetch.compareCursor, open);
    G3EmitRecordedBlockCall(ctx, vetch.copyIssued, blockStart - vetch.copyIssued);
    vetch.compareCursor = cursor;
  }
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  if (open != kG3VetchNone) {
    G3VetchReemitPrimitive(ctx, open, vetch.copyWrite, true);
    // The calls matched after its last vertex may have made values current that the recording follows with more
    // vertices: from now on every glBegin of the chain checks its recorded constants against the values in force.
    state.patchedChain = vetch.firstRecording;
  }
  state.openPrimitive = kG3VetchNone;
  // What was sent of the primitive is not to be sent again.
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;

  const uint32_t at = recording.compare[vetch.compareCursor];
  if (at == kVetchMarkerInvalid) return G3VetchBreakStream(ctx, kVetchBreakIssue);
  if (at != kVetchMarkerNextRecording && !OverLimits(vetch)) {
    vetch.missCount += 1;
    const uint32_t begin = BeginBefore(vetch, recording, vetch.compareCursor > 0 ? vetch.compareCursor - 1 : 0);
    if (begin != kG3VetchNone) {
      vetch.compareCursor = vetch.lastIssuedCompare = begin;
      vetch.copyIssued = vetch.groupStart = G3VetchCommandAt(vetch, begin);
      G3VetchArmBegin(ctx);
      return;
    }
  }
  G3VetchBreakStream(ctx, kVetchBreakEnd);
}

void G3VetchRewindStream(GlContext& ctx, GLuint list) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t mask = G3(ctx).paths->vetchListMask;
  vetch.compareCursor -= 1;
  if (vetch.compareCursor.Peek() == kVetchMarkerNextRecording && NextRecording(ctx, true)) {
    const uint32_t word = vetch.compareCursor.Peek();
    if ((word & mask & kG3VetchListFlagMask) == 0 &&
        (word & kG3VetchListNameMask) == ((list ^ kG3VetchListKey) & kG3VetchListNameMask)) {
      vetch.compareCursor += 1;
      return;
    }
  }
  if (vetch.plainCallList != nullptr) ctx.immediate->glCallList = vetch.plainCallList;
  G3VetchBreakStream(ctx, kVetchBreakPause);
  ctx.immediate->glCallList(list);
}

}  // namespace zrv::gl
