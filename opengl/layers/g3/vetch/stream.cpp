// The compare stream's sends: call packets of matched ranges, the direct form where a range cuts a merged draw, the
// bounding-box groups, the break back to the immediate entries and the re-emission of an open primitive.
#include <algorithm>
#include <array>
#include <bit>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/paths.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr Register kBlockCall = kRunPackets;  // The engine runs that many words of video memory.
constexpr uint32_t kCallWords = 3;
constexpr uint32_t kClipBypass = clip_control::Bypass::kMask;  // The whole group lies in the view.

uint32_t CountOfHeader(uint32_t header) { return CommandPacketHeader::CountLessOne::Get(header) + 1; }

bool IsModeWord(uint32_t word) { return (word & ~kG3VetchModeChanged) <= GL_POLYGON; }

// A mode word that opens a block of its own, or that goes on in the draw of the primitive before it.
bool IsPrimitiveBegin(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  if (!IsModeWord(recording.compare[p])) return false;
  if (p > 0 && recording.compare[p - 1] == kVetchMarkerEnd) return true;
  return (*recording.CopyWord(G3VetchCommandAtIn(vetch, recording, p)) & vetch_packet::kRecordedRegisterBits) ==
         vetch_packet::kStreamControlRegister;
}

bool IsBlockStart(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  return IsModeWord(recording.compare[p]) && !(p > 0 && recording.compare[p - 1] == kVetchMarkerEnd) &&
         (*recording.CopyWord(G3VetchCommandAtIn(vetch, recording, p)) & vetch_packet::kRecordedRegisterBits) ==
             vetch_packet::kStreamControlRegister;
}

// The nearest block start at or before p, not past the recording's start or a recording change.
uint32_t BlockStartBefore(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  for (uint32_t at = p + 1; at-- > 0;) {
    if (recording.compare[at] == kVetchMarkerNextRecording) return kG3VetchNone;
    if (IsBlockStart(vetch, recording, at)) return at;
  }
  return kG3VetchNone;
}

struct BlockHeader {
  const uint32_t* words = nullptr;
  uint32_t count = 0;      // up to and with the type word
  uint32_t dataStart = 0;  // command offset of its first vertex
  uint32_t blockStart = 0;
  uint32_t vertexWords() const { return words[count - 3] & vetch_format::kVertexWordsMask; }
};

BlockHeader HeaderOf(const VetchContextState& vetch, const VetchRecording& recording, uint32_t k) {
  const uint32_t start = G3VetchCommandAtIn(vetch, recording, k);
  const uint32_t data = recording.pointers[k + 1];
  return {recording.CopyWord(start), data - start - 1, recording.pointers[k + 2], start};
}

// Copies a block's header into the buffer with `vertices` vertices, its stream addresses moved on by `skipWords`.
void PutHeader(GlContext& ctx, const BlockHeader& header, uint32_t vertices, uint32_t skipWords) {
  PacketWriter out = StreamWriter(ctx);
  uint32_t* copy = out.Skip(header.count);
  std::copy_n(header.words, header.count, copy);
  uint32_t& control = copy[header.count - 1];
  control = (control & ~stream_draw::Count::kMask) | vertices << stream_draw::Count::kShift;
  if (skipWords == 0) return;
  // The stream-control and stream-format packets come first; then the address packet: its count, then per pair of
  // streams a format word and two addresses.
  uint32_t at = 0;
  for (int packet = 0; packet < 2; ++packet) at += 1 + CountOfHeader(copy[at]);
  const uint32_t streams = stream_format::Streams::Get(copy[at + 1]);
  for (uint32_t s = 0; s < streams; ++s) copy[at + 2 + s / 2 * 3 + 1 + s % 2] += 4 * skipWords;
}

void WriteClipControl(GlContext& ctx, uint32_t value) {
  ReservePackets(ctx, PacketWords(1)).Write(clip_control::kRegister, value);
}

PrimitiveClass ClassOf(const GlContext& ctx, GLenum mode) {
  return G3PrimitiveClassOf(ctx, mode, PointEmulation::kAttenuated);
}

void SendStaleStreamControl(GlContext& ctx) {
  bool& stale = G3(ctx).streamLayoutChanged[1];
  if (!stale) return;
  G3EmitStreamControl(ctx);
  stale = false;
  G3(ctx).streamLayoutChanged[0] = true;
}

void ToNormalTable(GlContext& ctx) {
  if (ctx.dispatch != &*ctx.immediate) IcdSetDispatchTable(ctx, *ctx.immediate);
}

// A primitive block as the recording holds it, from its first word: its format and type words, and where its vertices
// begin.
struct BlockAt {
  uint32_t format = 0;
  uint32_t type = 0;
  uint32_t vertices = 0;
};
BlockAt ReadBlock(const VetchRecording& recording, uint32_t start) {
  uint32_t at = start;
  for (int packet = 0; packet < 3; ++packet) at += 1 + CountOfHeader(*recording.CopyWord(at));
  const uint32_t format = *recording.CopyWord(at + 1);
  const uint32_t constants = format >> vetch_format::kConstantWordsShift & vetch_format::kConstantWordsMask;
  return {format, *recording.CopyWord(at + 3), at + 5 + constants};
}

// The vertices that a block which goes on from a full one of the same primitive repeats from it, by GL mode: those
// the rest of the primitive needs (and a fan's or polygon's first), which are not vertices of their own.
uint32_t RepeatedVertices(GLenum mode) {
  switch (mode) {
    case GL_LINE_LOOP:
    case GL_LINE_STRIP: return 1;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUAD_STRIP:
    case GL_POLYGON: return 2;
    default: return 0;
  }
}

// A recorded primitive: its GL mode, its first block's format and type words, where its vertices begin (behind those
// of the primitives that a merged draw holds before it) and where the block's vertices begin.
struct RecordedPrimitive {
  GLenum mode = GL_POINTS;
  uint32_t format = 0;
  uint32_t type = 0;
  uint32_t vertices = 0;
  uint32_t blockVertices = 0;
  uint32_t Layout() const { return (format & vetch_format::kLayoutMask) >> vetch_format::kLayoutShift; }
};

uint32_t ConstantWordsOf(uint32_t format) {
  return format >> vetch_format::kConstantWordsShift & vetch_format::kConstantWordsMask;
}

RecordedPrimitive PrimitiveAt(const VetchContextState& vetch, const VetchRecording& recording, uint32_t p) {
  RecordedPrimitive primitive{.mode = recording.compare[p] & ~kG3VetchModeChanged};
  if (p > 0 && recording.compare[p - 1] == kVetchMarkerEnd) {
    const uint32_t k = BlockStartBefore(vetch, recording, vetch.compareCursor > 0 ? vetch.compareCursor - 1 : 0);
    primitive.vertices = primitive.blockVertices = recording.pointers[p + 1];
    if (k != kG3VetchNone) {
      const uint32_t data = recording.pointers[k + 1];
      primitive.format = *recording.CopyWord(data - 4);
      primitive.type = *recording.CopyWord(data - 2);
      primitive.blockVertices = data + ConstantWordsOf(primitive.format);
    }
    return primitive;
  }
  const uint32_t data = recording.pointers[p + 1];
  if (data != recording.pointers[p]) {
    primitive.format = *recording.CopyWord(data - 4);
    primitive.type = *recording.CopyWord(data - 2);
  }
  primitive.vertices = primitive.blockVertices = data + ConstantWordsOf(primitive.format);
  return primitive;
}

// Each recorded vertex of the primitive before command offset `end`, with its block's layout, in order: a primitive
// larger than one block goes on in the blocks right behind it, whose first vertices repeat those of the block before.
template <typename Each>
void ForEachRecordedVertex(const VetchRecording& recording, const RecordedPrimitive& primitive, uint32_t end,
                           Each each) {
  uint32_t layout = primitive.Layout();
  uint32_t size = primitive.format & vetch_format::kVertexWordsMask;
  uint32_t blockEnd = primitive.blockVertices + stream_draw::Count::Get(primitive.type) * size;
  for (uint32_t at = primitive.vertices; size != 0 && at + size <= end;) {
    if (at >= blockEnd) {
      if ((*recording.CopyWord(at) & vetch_packet::kRecordedRegisterBits) != vetch_packet::kStreamControlRegister)
        break;
      const BlockAt next = ReadBlock(recording, at);
      layout = (next.format & vetch_format::kLayoutMask) >> vetch_format::kLayoutShift;
      size = next.format & vetch_format::kVertexWordsMask;
      const uint32_t count = stream_draw::Count::Get(next.type);
      const uint32_t repeated = std::min(count, RepeatedVertices(primitive.mode));
      at = next.vertices + repeated * size;
      blockEnd = next.vertices + count * size;
      continue;
    }
    each(layout, recording.CopyWord(at));
    at += size;
  }
}

// The immediate primitive that goes on from a recorded one, opened with the hardware type `code`.
void OpenImmediatePrimitive(GlContext& ctx, GLenum mode, uint32_t code) {
  G3VetchUpdateClassForPackets(ctx, mode);
  G3ImmediateState& immediate = *G3(ctx).immediate;
  immediate.mode = mode;
  immediate.loopFirstVertexSaved = immediate.firstVertexResent = false;
  *immediate.opening = *ctx.current;
  ReservePackets(ctx, PacketWords(1)).Write(vertex_input::kPrimitiveType, code);
  immediate.openPrimitive = ctx.cursor->CommandWritePointer - 1;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

// The recording ends inside the primitive at p, whose blocks before command offset `end` were closed there and have
// been drawn by call like any matched range. Immediate mode goes on from the vertices that the rest of the primitive
// needs, as the next recording's block would have: a fan's or polygon's first and its last, a strip's or quad strip's
// last two, a line strip's last. A line loop went on as a strip: its first vertex closes it at glEnd.
void HandOverAfterClosedBlocks(GlContext& ctx, uint32_t p, uint32_t end) {
  const VetchRecording& recording = Vetch(ctx).Current();
  const RecordedPrimitive primitive = PrimitiveAt(Vetch(ctx), recording, p);
  const bool carriedLoop = p == recording.carriedBegin && recording.carriesLoop;
  const bool loop = primitive.mode == GL_LINE_LOOP || carriedLoop;
  OpenImmediatePrimitive(ctx, primitive.mode, kPrimitiveCodes[loop ? GL_LINE_STRIP : primitive.mode]);
  // The attributes that the blocks held as constants come from the registers, which the blocks never wrote.
  G3VetchReissueCurrentAttributes(ctx);
  if (carriedLoop) G3VetchHandOverLoopFirstVertex(ctx, primitive.Layout(), recording.carriedLoopFirst.data());
  const bool first = primitive.mode == GL_TRIANGLE_FAN || primitive.mode == GL_POLYGON;
  const uint32_t last = RepeatedVertices(primitive.mode) - (first ? 1 : 0);
  uint32_t total = 0;
  ForEachRecordedVertex(recording, primitive, end, [&](uint32_t, const uint32_t*) { total += 1; });
  uint32_t index = 0;
  ForEachRecordedVertex(recording, primitive, end, [&](uint32_t layout, const uint32_t* vertex) {
    const uint32_t at = index++;
    if (at == 0 && primitive.mode == GL_LINE_LOOP) G3VetchHandOverLoopFirstVertex(ctx, layout, vertex);
    if ((at == 0 && first) || at + last >= total) {
      G3VetchWriteVertexPackets(ctx, layout, vertex);
      G3AfterImmediatePacket(ctx);
    }
  });
}

}  // namespace

uint32_t G3VetchWrittenWords(const VetchContextState& vetch, const VetchRecording& recording) {
  const bool filling = &recording == vetch.currentRecording && vetch.state == VetchState::kRecord;
  return filling ? vetch.compareCursor : recording.compareUsed;
}

uint32_t G3VetchCommandAtIn(const VetchContextState& vetch, const VetchRecording& recording, uint32_t position) {
  if (position < G3VetchWrittenWords(vetch, recording) && recording.compare[position] == kVetchMarkerGroup) {
    return recording.groups[recording.pointers[position]].copyEnd;
  }
  return recording.pointers[position];
}

uint32_t G3VetchCommandAt(const VetchContextState& vetch, uint32_t position) {
  return G3VetchCommandAtIn(vetch, vetch.Current(), position);
}

void G3VetchArmBegin(GlContext& ctx) {
  VetchSetThreadDispatchEntry(Vetch(ctx).beginEntryOffset, reinterpret_cast<void (*)()>(&G3VetchBegin));
}
void G3VetchArmQuickBegin(GlContext& ctx) {
  VetchSetThreadDispatchEntry(Vetch(ctx).beginEntryOffset, reinterpret_cast<void (*)()>(&G3VetchBeginQuick));
}

void G3EmitRecordedBlockCall(GlContext& ctx, uint32_t from, uint32_t words) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  vetch.wordsIssued += words;
  if (words >= kCallWords) vetch.wordsThisFrame += words - kCallWords;
  vetch.pendingMaterialFaces = {};
  G3(ctx).vetchState->lastEnd = kG3VetchNone;
  const uint32_t written = G3VetchWrittenWords(vetch, recording);
  const uint32_t mark = vetch.lastIssuedCompare;
  const bool headInMerge = mark > 0 && mark <= written && recording.compare[mark - 1] == kVetchMarkerEnd;
  const uint32_t cursor = vetch.compareCursor;
  const bool tailInMerge = cursor > 0 && cursor <= written && recording.compare[cursor - 1] == kVetchMarkerEnd;
  if (headInMerge || tailInMerge) {
    G3ReplayRecordedBlockDirect(ctx, from, words);
    vetch.lastIssuedCompare = vetch.compareCursor;
    return;
  }
  vetch.lastIssuedCompare = vetch.compareCursor;
  ReservePackets(ctx, PacketWords(2)).Write(kBlockCall, recording.CardAddress(from), words);
}

void G3ReplayRecordedBlockDirect(GlContext& ctx, uint32_t from, uint32_t words) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  const uint32_t written = G3VetchWrittenWords(vetch, recording);
  const uint32_t s = from, e = from + words;
  const uint32_t mark = vetch.lastIssuedCompare, cursor = vetch.compareCursor;

  std::optional<BlockHeader> head, tail;
  uint32_t h = s, t = e;
  if (mark > 0 && mark <= written && recording.compare[mark - 1] == kVetchMarkerEnd) {
    const uint32_t k0 = BlockStartBefore(vetch, recording, mark - 1);
    if (k0 != kG3VetchNone) {
      head = HeaderOf(vetch, recording, k0);
      h = e;
      for (uint32_t p = mark; p < written; ++p) {
        const uint32_t word = recording.compare[p];
        if (word == kVetchMarkerInvalid || word == kVetchMarkerNextRecording) break;
        if (IsPrimitiveBegin(vetch, recording, p) && recording.compare[p - 1] != kVetchMarkerEnd) {
          h = G3VetchCommandAtIn(vetch, recording, p);
          break;
        }
      }
    }
  }
  if (cursor > 0 && cursor <= written && recording.compare[cursor - 1] == kVetchMarkerEnd) {
    const uint32_t k1 = BlockStartBefore(vetch, recording, cursor - 1);
    if (k1 != kG3VetchNone) {
      tail = HeaderOf(vetch, recording, k1);
      t = tail->blockStart;
    }
  }
  const uint32_t headWords = head ? head->count : 0, tailWords = tail ? tail->count : 0;
  if (ctx.cursor->FreeDwords() < headWords + tailWords + kCallWords + 1) KifFlushCommandBuffer(ctx);
  // A range that begins and ends inside one merged draw is that draw's middle: one header draws it.
  if (head && tail && head->blockStart == tail->blockStart) {
    const uint32_t size = std::max(head->vertexWords(), 1u);
    PutHeader(ctx, *head, (e - s) / size, s - head->dataStart);
    return;
  }
  h = std::min(h, t);
  if (head) {
    const uint32_t size = std::max(head->vertexWords(), 1u);
    const uint32_t skipped = s - head->dataStart;
    const uint32_t total = head->words[head->count - 1] >> 16;
    PutHeader(ctx, *head, total - std::min(total, skipped / size), skipped);
  }
  if (t > h) StreamWriter(ctx).Write(kBlockCall, recording.CardAddress(h), t - h);
  if (tail) {
    const uint32_t size = std::max(tail->vertexWords(), 1u);
    PutHeader(ctx, *tail, (e - tail->dataStart) / size, 0);
  }
}

void G3VetchSendRange(GlContext& ctx, uint32_t from, uint32_t to) {
  if (to > from) G3EmitRecordedBlockCall(ctx, from, to - from);
}

void G3VetchFlushPending(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording == nullptr) return;
  if (vetch.state == VetchState::kRecord) return G3VetchFlushRecorded(ctx);
  vetch.copyWrite = G3VetchCommandAt(vetch, vetch.compareCursor);
  G3VetchRestorePatchedAttributes(ctx);
  if (vetch.copyWrite > vetch.copyIssued) {
    G3EmitRecordedBlockCall(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  }
}

void G3VetchRestorePatchedAttributes(GlContext& ctx) {
  G3VetchState& state = *G3(ctx).vetchState;
  if (state.patchedBegin == kG3VetchNone) return;
  const uint32_t k = std::exchange(state.patchedBegin, kG3VetchNone);
  const VetchContextState& vetch = Vetch(ctx);
  const VetchRecording& recording = vetch.Current();
  const uint32_t data = recording.pointers[k + 1];
  if (data == recording.pointers[k]) return;
  const uint32_t format = *recording.CopyWord(data - 4);
  const uint32_t* at = recording.CopyWord(data);
  CurrentAttributes& current = *ctx.current;
  if (format & vetch_format::kConstantNormal) {
    for (int i = 0; i < 3; ++i) current.normals[0][i] = std::bit_cast<float>(*at++);
  }
  if (format & vetch_format::kConstantColor) {
    for (int i = 0; i < 4; ++i) current.color[i] = std::bit_cast<float>(*at++);
  }
  if (format & vetch_format::kConstantTexCoord) {
    for (int i = 0; i < 4; ++i) current.texCoords[0][i] = std::bit_cast<float>(*at++);
  }
}

void G3VetchCloseBboxGroup(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  const VetchGroupRecord& group = recording.groups[recording.pointers[vetch.compareCursor - 1]];
  const uint32_t clip = VetchClipBoundingBox(ctx, group);
  vetch.copyWrite = G3VetchCommandAt(vetch, vetch.compareCursor);
  if (clip == 2) {
    G3VetchSendRange(ctx, vetch.copyIssued, vetch.groupStart);
    vetch.wordsIssued += vetch.copyWrite - std::min(vetch.copyWrite, std::max(vetch.copyIssued, vetch.groupStart));
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
    vetch.lastIssuedCompare = vetch.compareCursor;
    G3VetchEmitPendingMaterial(ctx);
    G3VetchRestorePatchedAttributes(ctx);
    return;
  }
  // The register goes back to its shadow, which the layer's own state may have given the bit.
  const uint32_t clipControl = G3(ctx).registerShadow[clip_control::kRegister];
  if (clip == 0) WriteClipControl(ctx, clipControl | kClipBypass);
  G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
  if (clip == 0) WriteClipControl(ctx, clipControl);
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  G3VetchArmBegin(ctx);
}

void G3VetchUpdateClassForStreams(GlContext& ctx, GLenum mode) {
  StreamLayout& streams = G3(ctx).arrayStreams->layout;
  const auto primitiveClass = static_cast<uint32_t>(ClassOf(ctx, mode));
  G3(ctx).streamLayoutChanged[0] = true;
  if (streams.layout == 1 && streams.primitiveClass == primitiveClass) return;
  G3VetchFlushPending(ctx);
  streams.classRevalidation = true;
  streams.layout = 1;
  streams.primitiveClass = primitiveClass;
  ctx.validation->ValidateProc(ctx);
  streams.classRevalidation = false;
}

void G3VetchUpdateClassForPackets(GlContext& ctx, GLenum mode) {
  StreamLayout& streams = G3(ctx).arrayStreams->layout;
  if (streams.layout == 0) return;
  G3(ctx).streamLayoutChanged[1] = true;
  streams.classRevalidation = true;
  streams.layout = 0;
  streams.primitiveClass = static_cast<uint32_t>(ClassOf(ctx, mode));
  ctx.validation->ValidateProc(ctx);
  streams.classRevalidation = false;
  SendStaleStreamControl(ctx);
}

uint32_t G3VetchCurrentAttributesWord(GlContext& ctx) {
  const CurrentAttributes& current = *ctx.current;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kBeginAttributes);
  for (float c : current.color) hasher.Add(c);
  for (int i = 0; i < 3; ++i) hasher.Add(current.normals[0][i]);
  for (float c : current.texCoords[0]) hasher.Add(c);
  return hasher.Word();
}

void G3VetchReemitPrimitive(GlContext& ctx, uint32_t p, uint32_t end, bool close) {
  const VetchRecording& recording = Vetch(ctx).Current();
  G3ContextState& state = G3(ctx);
  const RecordedPrimitive primitive = PrimitiveAt(Vetch(ctx), recording, p);
  OpenImmediatePrimitive(ctx, primitive.mode, kPrimitiveCodes[primitive.mode]);
  // The vertices carry only what their block varied; what it held as constants the registers give, which the blocks
  // never wrote. They get the values in force before the first vertex.
  G3VetchReissueCurrentAttributes(ctx);
  G3ImmediateState& immediate = *state.immediate;
  // The part of a line loop that a full recording carried here: immediate mode closes the loop with its first vertex.
  if (p == recording.carriedBegin && recording.carriesLoop) {
    G3VetchHandOverLoopFirstVertex(ctx, primitive.Layout(), recording.carriedLoopFirst.data());
  }
  ForEachRecordedVertex(recording, primitive, end, [&](uint32_t layout, const uint32_t* vertex) {
    G3VetchWriteVertexPackets(ctx, layout, vertex);
    G3AfterImmediatePacket(ctx);
  });
  if (!close) return;
  ctx.validation->BeginMode = BeginState::kOutside;
  immediate.openPrimitive = nullptr;
  state.vetchState->openPrimitive = kG3VetchNone;
  if (immediate.mode == GL_LINE_LOOP && immediate.loopFirstVertexSaved) {
    HwEmitSavedFirstVertex(ctx);
    Hw(ctx).savedFirstVertex = {};
    // The registers go back to the values in force, which the closing vertex changed.
    G3EmitCurrentAttributes(ctx);
  }
  immediate.loopFirstVertexSaved = false;
  ReservePackets(ctx, PacketWords(1)).Write(vertex_input::kPrimitiveEnd, vertex_input::kEndPrimitive);
}

namespace {

// Where replay goes after the break: the end of the frame's replay, of the stream, a pause, or a wait for the next
// primitive.
void LeaveReplay(GlContext& ctx, int kind) {
  VetchContextState& vetch = Vetch(ctx);
  switch (kind) {
    case kVetchBreakEnd:
      vetch.state = VetchState::kIdle;
      vetch.active = false;
      VetchMarkDirty(ctx);
      ToNormalTable(ctx);
      break;
    case kVetchBreakIssue:
      // The stream has ended: nothing more of this frame can match, but the recordings replay again in the next.
      G3(ctx).vetchStreamEndedFrame = vetch.frameCount;
      VetchMarkDirty(ctx);
      ToNormalTable(ctx);
      break;
    case kVetchBreakPause: ToNormalTable(ctx); break;
    default: G3VetchArmBegin(ctx); break;
  }
}

// The break inside a primitive: what was matched of it goes out, and immediate mode takes it over.
void HandOverOpenPrimitive(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  G3VetchState& state = *G3(ctx).vetchState;
  const uint32_t open = state.openPrimitive;
  const VetchRecording& recording = vetch.Current();
  const uint32_t cursor = vetch.compareCursor;
  if (cursor < G3VetchWrittenWords(vetch, recording) && recording.compare[cursor] == kVetchMarkerNextRecording) {
    // The stream leaves the recording inside the primitive, where its block is closed: the block is drawn with what
    // was matched before it, and immediate mode takes the primitive over from its carried vertices.
    G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
    HandOverAfterClosedBlocks(ctx, open, vetch.copyWrite);
    state.openPrimitive = kG3VetchNone;
    G3VetchReissueCurrentAttributes(ctx);
    return;
  }
  const uint32_t q = G3VetchCommandAt(vetch, open);
  if (q > vetch.copyIssued) {
    const uint32_t cursor = std::exchange(vetch.compareCursor, open);
    G3EmitRecordedBlockCall(ctx, vetch.copyIssued, q - vetch.copyIssued);
    vetch.compareCursor = cursor;
  }
  G3VetchReemitPrimitive(ctx, open, vetch.copyWrite, false);
  // What was matched of the primitive went out as packets: it is not to be sent again, as the stream's end or the
  // next send would from the primitive's start.
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  state.openPrimitive = kG3VetchNone;
  // The primitive goes on through the immediate entries, from the values that its matched calls made current.
  G3VetchReissueCurrentAttributes(ctx);
}

}  // namespace

void G3VetchBreakStream(GlContext& ctx, int kind) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording == nullptr || vetch.state == VetchState::kIdle) return;
  G3VetchState& state = *G3(ctx).vetchState;
  // Inside a primitive (where such a command is only an error) immediate mode takes the primitive over, and its
  // remaining calls must reach the immediate entries: the recorder's table may not stay.
  if (kind == kG3VetchBreakTransparent && state.openPrimitive != kG3VetchNone) kind = kVetchBreakPause;
  if (vetch.state == VetchState::kRecord) return G3VetchBreakRecording(ctx, kind);
  state.lastMode = -1;
  vetch.copyWrite = G3VetchCommandAt(vetch, vetch.compareCursor);
  G3VetchRestorePatchedAttributes(ctx);
  LeaveReplay(ctx, kind);
  if (state.openPrimitive != kG3VetchNone) return HandOverOpenPrimitive(ctx);
  G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  // What is drawn next reads the registers, which the replayed blocks did not write.
  if (kind != kG3VetchBreakTransparent) G3VetchReissueCurrentAttributes(ctx);
}

void G3VetchLeave(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.currentRecording != nullptr && vetch.state == VetchState::kReplay) {
    vetch.copyWrite = G3VetchCommandAt(vetch, vetch.compareCursor);
    G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  } else if (vetch.currentRecording != nullptr && vetch.state == VetchState::kRecord) {
    G3VetchStopRecording(ctx);
  }
  G3VetchEndForFrame(ctx);
}

void G3VetchEndForFrame(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  vetch.state = VetchState::kIdle;
  vetch.active = false;
  G3(ctx).vetchState->openPrimitive = kG3VetchNone;
  VetchMarkDirty(ctx);
  ToNormalTable(ctx);
}

}  // namespace zrv::gl
