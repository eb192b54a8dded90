#include "opengl/layers/g3/vetch/record.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cstring>
#include <vector>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/fast_path_format.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/primitive_class.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/layers/g3/validate/emulation.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

// A block's vertex data and constants lie in a nop packet that the engine steps over; the draw before it reads them.
constexpr uint32_t kNop = CommandHeader(Opcode::kNop, 1);
constexpr uint32_t kBlockDraw = CommandHeader(kDrawImmediate, 1);
constexpr uint32_t kBufferDraw = CommandHeader(kStreamDraw, 1);
constexpr uint32_t kInOrder = stream_draw::kInOrder;
constexpr uint32_t kCountShift = CommandPacketHeader::CountLessOne::kShift;
constexpr uint32_t kBeginRoomWords = 4096 / 4;
constexpr uint32_t kBeginReserveWords = 1024;
// A primitive joins the block before it while both hold fewer vertices, and bytes of data, than this.
constexpr uint32_t kJoinLimit = kG3VetchStagingBytes;

// The primitive-control word of a draw: the primitive's code, its vertices in order, and their count.
constexpr uint32_t DrawControl(uint32_t primitiveCode, uint32_t count) {
  return stream_draw::Code::Encode(primitiveCode) | kInOrder | count << stream_draw::Count::kShift;
}
constexpr uint32_t kSplitRoomWords = 4093 / 4;
constexpr uint32_t kSplitReserveWords = 1024;
// The compare stream keeps room for a call's words and the markers that close a recording.
constexpr uint32_t kCompareMargin = 8;
constexpr uint32_t kModeStateWords = 10;

struct Carry {
  uint32_t dropped = 0;
  uint32_t carried = 0;
  bool first = false;
  GLenum mode = GL_POINTS;
};

// A loop goes on as a strip from its last vertex; its closing edge is drawn at glEnd from the kept first vertex.
Carry CarryOf(GLenum mode, uint32_t n) {
  switch (mode) {
    case GL_LINES: return {n % 2, n % 2, false, GL_LINES};
    case GL_LINE_LOOP: return {0, 1, false, GL_LINE_STRIP};
    case GL_LINE_STRIP: return {0, 1, false, GL_LINE_STRIP};
    case GL_TRIANGLES: return {n % 3, n % 3, false, GL_TRIANGLES};
    case GL_TRIANGLE_STRIP: return {n % 2, 2 + n % 2, false, GL_TRIANGLE_STRIP};
    // A fan or a polygon goes on from its first and its last vertex, so that no triangle is drawn twice.
    case GL_TRIANGLE_FAN: return {0, 1, true, GL_TRIANGLE_FAN};
    case GL_QUADS: return {n % 4, n % 4, false, GL_QUADS};
    case GL_QUAD_STRIP: return {n % 2, 2 + n % 2, false, GL_QUAD_STRIP};
    case GL_POLYGON: return {0, 1, true, GL_POLYGON};
    default: return {0, 0, false, GL_POINTS};
  }
}

VetchContextState& Core(GlContext& ctx) { return Vetch(ctx); }
G3VetchState& Own(GlContext& ctx) { return *G3(ctx).vetchState; }

uint32_t FreeCommandWords(const VetchContextState& vetch) {
  return vetch.copyLimit > vetch.copyWrite ? vetch.copyLimit - vetch.copyWrite : 0;
}
uint32_t FreeCompareWords(const VetchContextState& vetch) {
  const uint32_t size = static_cast<uint32_t>(vetch.Current().compare.size());
  return size > vetch.compareCursor ? size - vetch.compareCursor : 0;
}

uint32_t* Staging(GlContext& ctx) { return reinterpret_cast<uint32_t*>(Core(ctx).sideBuffer.data()); }
uint32_t StagingCapacity(const GlContext& ctx) { return static_cast<uint32_t>(Vetch(ctx).sideBuffer.size() / 4); }

void FreshGroup(VetchRecording& recording) {
  if (recording.groupsUsed < recording.groups.size()) recording.groups[recording.groupsUsed] = {};
}

// The word at `position` becomes the group marker: the group keeps the word and where its call began.
void CloseGroupAt(VetchContextState& vetch, uint32_t position, uint32_t replaced) {
  VetchRecording& recording = vetch.Current();
  if (!vetch.groupsAllowed || recording.groupsUsed + 1 >= recording.groups.size()) return;
  VetchGroupRecord& group = recording.groups[recording.groupsUsed];
  group.copyEnd = recording.pointers[position];
  group.word = replaced;
  recording.compare[position] = kVetchMarkerGroup;
  recording.pointers[position] = recording.groupsUsed++;
  FreshGroup(recording);
}

void ToNormalTable(GlContext& ctx) {
  if (ctx.dispatch != &*ctx.immediate) IcdSetDispatchTable(ctx, *ctx.immediate);
}

// The block of the open primitive gets its vertices and its final count and data header.
void CloseBlock(GlContext& ctx, uint32_t count, uint32_t primitiveCode) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  VetchRecording& recording = vetch.Current();
  uint32_t* type = recording.CopyWord(own.typeWord);
  *type = DrawControl(primitiveCode, count);
  const uint32_t words = count * own.vertexSize;
  std::memcpy(recording.CopyWord(own.vertexDataPos), Staging(ctx), 4 * size_t{words});
  const uint32_t end = own.vertexDataPos + words;
  *recording.CopyWord(own.dataHeader) = (end - own.dataHeader - 2) << kCountShift | kNop;
  own.blockOpen = false;
}

// The streams of the current layout as the block describes them: the varying attributes within a vertex, the others
// as constants at the start of the data.
struct BlockStreams {
  uint32_t count = 0;
  std::array<uint32_t, kMaxArrayStreams> components{};
  std::array<bool, kMaxArrayStreams> constant{};
  std::array<uint32_t, kMaxArrayStreams> offset{};  // within a vertex, or within the constants
  std::array<GLenum, kMaxArrayStreams> type{};
  std::array<bool, kMaxArrayStreams> normalized{};
  uint32_t vertexWords = 0;
  uint32_t constantWords = 0;
  uint32_t layout = 0;
  uint32_t constantFlags = 0;
  std::array<uint32_t, 11> constants{};
};

// The control, swizzle and pair words of the streams, the addresses taken from `addressOf`.
template <typename AddressOf>
void WriteStreamPackets(GlContext& ctx, uint32_t*& at, const BlockStreams& streams, AddressOf addressOf) {
  G3ContextState& state = G3(ctx);
  const std::array<uint8_t, kMaxArrayStreams> destinations = G3ArrayStreamDestinations(ctx);
  state.arrayStreamCount = 0;
  for (uint32_t i = 0; i < streams.count; ++i) {
    G3AddVertexStream(ctx, destinations[i], streams.type[i], streams.components[i], streams.normalized[i]);
  }
  const uint32_t h = (streams.count + 1) / 2;
  std::array<uint32_t, kMaxArrayStreams / 2> control{}, swizzle{}, pairs{};
  for (uint32_t i = 0; i < streams.count; ++i) {
    const uint32_t elementWords = streams.type[i] == GL_UNSIGNED_BYTE ? 1 : streams.components[i];
    G3PackStreamFormatField(pairs, i, streams.constant[i] ? 0 : streams.vertexWords, elementWords);
  }
  G3EndVertexStreams(ctx, control, swizzle);
  const uint32_t c = 3 * (streams.count / 2) + 2 * (streams.count % 2);
  *at++ = RegistersHeader(streams::kControl, h);
  at = std::copy_n(control.begin(), h, at);
  *at++ = RegistersHeader(streams::kSwizzle, h);
  at = std::copy_n(swizzle.begin(), h, at);
  *at++ = RegistersHeader(kStreamFormat, c + 1);
  *at++ = streams.count;
  for (uint32_t i = 0; i < streams.count; i += 2) {
    *at++ = pairs[i / 2];
    *at++ = addressOf(i);
    if (i + 1 < streams.count) *at++ = addressOf(i + 1);
  }
}

void PutConstant(BlockStreams& streams, const float* values, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i)
    streams.constants[streams.constantWords + i] = std::bit_cast<uint32_t>(values[i]);
  streams.constantWords += words;
}

// A stream that the primitive's layout has lies in each vertex; one that it lacks takes the current value as a
// constant of the block. True for a constant.
bool ConstantUnlessPresent(BlockStreams& out, uint32_t i, uint32_t presentBit, const float* current,
                           uint32_t currentWords, uint32_t constantFlag) {
  if (presentBit != 0) {
    out.layout |= presentBit;
    return false;
  }
  out.offset[i] = out.constantWords;
  PutConstant(out, current, currentWords);
  out.constantFlags |= constantFlag;
  return true;
}

// Of two sizes given for one attribute the larger is kept, so that no component is lost.
uint32_t PositionWords(uint32_t layout, BlockStreams& out) {
  out.layout |= layout & vetch_layout::kPosition4   ? vetch_layout::kPosition4
                : layout & vetch_layout::kPosition3 ? vetch_layout::kPosition3
                                                    : vetch_layout::kPosition2;
  return layout & vetch_layout::kPosition4 ? 4 : layout & vetch_layout::kPosition3 ? 3 : 2;
}

// The layout's streams for a recorded primitive; false for a stream the block cannot describe.
bool DescribePrimitiveStreams(GlContext& ctx, uint32_t layout, BlockStreams& out) {
  const StreamLayout& streams = G3(ctx).arrayStreams->layout;
  if (streams.count == 0) return false;
  const CurrentAttributes& current = *ctx.current;
  for (uint32_t i = 0; i < streams.count; ++i) {
    const StreamInput& input = streams.inputs[i];
    uint32_t words = 0;
    bool constant = false;
    switch (input.kind) {
      case InputKind::kPosition: words = PositionWords(layout, out); break;
      case InputKind::kNormal:
        words = 3;
        constant = ConstantUnlessPresent(out, i, layout & vetch_layout::kNormal, current.normals[0].data(), 3,
                                         vetch_format::kConstantNormal);
        break;
      case InputKind::kColor:
        words = layout & vetch_layout::kColor4 ? 4 : layout & vetch_layout::kColor3 ? 3 : 4;
        constant = ConstantUnlessPresent(out, i, std::bit_floor(layout & vetch_layout::kColors), current.color.data(),
                                         4, vetch_format::kConstantColor);
        break;
      case InputKind::kTexCoord:
        if (input.unit != 0) return false;
        words = layout & vetch_layout::kTexCoord4   ? 4
                : layout & vetch_layout::kTexCoord3 ? 3
                : layout & vetch_layout::kTexCoord2 ? 2
                                                    : 4;
        constant = ConstantUnlessPresent(out, i, std::bit_floor(layout & vetch_layout::kTexCoords),
                                         current.texCoords[0].data(), 4, vetch_format::kConstantTexCoord);
        break;
      default: return false;
    }
    out.components[i] = words;
    out.constant[i] = constant;
    out.type[i] = GL_FLOAT;
    if (!constant) {
      out.offset[i] = out.vertexWords;
      out.vertexWords += words;
    }
  }
  out.count = streams.count;
  return true;
}

// Where the current recording stops: the word at `position` ends the stream, and VETCH is left for the frame.
void EndStreamAt(GlContext& ctx, uint32_t position) {
  VetchContextState& vetch = Core(ctx);
  VetchRecording& recording = vetch.Current();
  recording.compare[position] = kVetchMarkerInvalid;
  vetch.compareCursor = position + 1;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
  G3VetchEndForFrame(ctx);
}

}  // namespace

namespace {

// The register packets of one vertex of a block, laid out as `layout` says.
void PutVertexPackets(PacketWriter& out, uint32_t layout, const uint32_t* vertex) {
  const uint32_t position = layout & vetch_layout::kPosition2 ? 2 : layout & vetch_layout::kPosition3 ? 3 : 4;
  const uint32_t* normal = vertex + position;
  const uint32_t* color = normal + (layout & vetch_layout::kNormal ? 3 : 0);
  const uint32_t colorWords = layout & vetch_layout::kColor3 ? 3 : layout & vetch_layout::kColor4 ? 4 : 0;
  const uint32_t* texCoord = color + colorWords;
  const uint32_t texWords = layout & vetch_layout::kTexCoord2   ? 2
                            : layout & vetch_layout::kTexCoord3 ? 3
                            : layout & vetch_layout::kTexCoord4 ? 4
                                                                : 0;
  if (layout & vetch_layout::kNormal) out.Put(vetch_packet::kNormal), out.PutWords(std::span(normal, 3));
  if (colorWords != 0) {
    out.Put(colorWords == 3 ? vetch_packet::kColor3 : vetch_packet::kColor4);
    out.PutWords(std::span(color, colorWords));
  }
  if (texWords != 0) {
    out.Put(RegistersHeader(vertex_input::TexCoord(0), texWords)), out.PutWords(std::span(texCoord, texWords));
  }
  out.Put(position == 2   ? vetch_packet::kPosition2
          : position == 3 ? vetch_packet::kPosition3
                          : vetch_packet::kPosition4);
  out.PutWords(std::span(vertex, position));
}

}  // namespace

void G3VetchWriteVertexPackets(GlContext& ctx, uint32_t layout, const uint32_t* vertex) {
  PacketWriter out = StreamWriter(ctx);
  PutVertexPackets(out, layout, vertex);
}

void G3VetchHandOverLoopFirstVertex(GlContext& ctx, uint32_t layout, const uint32_t* vertex) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (!immediate.firstVertex.Reserve(kG3VetchMostVertexPacketWords)) return;
  uint32_t* at = immediate.firstVertex.data();
  PacketWriter out(at);
  PutVertexPackets(out, layout, vertex);
  Hw(ctx).savedFirstVertex = {immediate.firstVertex.data(), out.Position()};
  immediate.mode = GL_LINE_LOOP;
  immediate.loopFirstVertexSaved = true;
}

namespace {

// The open primitive goes on in the command buffer: its block's vertices so far, then the immediate entries.
void ContinueImmediately(GlContext& ctx, uint32_t vertices) {
  G3VetchState& own = Own(ctx);
  G3ContextState& state = G3(ctx);
  const GLenum mode = own.primitiveMode;
  G3VetchUpdateClassForPackets(ctx, mode);
  G3ImmediateState& immediate = *state.immediate;
  immediate.mode = mode;
  immediate.loopFirstVertexSaved = immediate.firstVertexResent = false;
  *immediate.opening = *ctx.current;
  ReservePackets(ctx, PacketWords(1)).Write(vertex_input::kPrimitiveType, kPrimitiveCodes[mode]);
  immediate.openPrimitive = ctx.cursor->CommandWritePointer - 1;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  // The attributes that the block held as constants come from the registers, which the recorded blocks never wrote.
  G3VetchReissueCurrentAttributes(ctx);
  const uint32_t layout = own.primitiveLayout;
  const uint32_t* staged = Staging(ctx);
  for (uint32_t v = 0; v < vertices && own.vertexSize != 0; ++v) {
    G3VetchWriteVertexPackets(ctx, layout, staged + v * own.vertexSize);
    G3AfterImmediatePacket(ctx);
  }
  own.blockOpen = false;
  own.openPrimitive = kG3VetchNone;
  // A loop that went on as strips is closed at glEnd by its first vertex, which an earlier block drew.
  if (own.loopFirstSaved) G3VetchHandOverLoopFirstVertex(ctx, layout, own.loopFirst.data());
  own.loopFirstSaved = false;
  G3VetchReissueCurrentAttributes(ctx);
}

// Recording cannot go on: what was recorded before the open primitive runs, the stream ends at the primitive's mode
// word, and the primitive goes on as immediate packets with the vertices that it has so far.
bool StopInPrimitive(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  const uint32_t open = own.openPrimitive;
  const uint32_t start = vetch.Current().pointers[open];
  const uint32_t vertices = own.blockOpen ? own.vertexCount : 0;
  // The blocks of the primitive that filled before the open one are whole draws: they run too, and the open block's
  // vertices go on from where they left off. The recording ends before the primitive all the same.
  const uint32_t drawn = own.blockOpen && own.primitiveStart > start ? own.primitiveStart : start;
  vetch.copyWrite = drawn;
  G3VetchSendRange(ctx, vetch.copyIssued, drawn);
  vetch.copyWrite = vetch.copyIssued = vetch.groupStart = start;
  EndStreamAt(ctx, open);
  ContinueImmediately(ctx, vertices);
  return false;
}

bool NewRecording(GlContext& ctx) {
  VetchRecording* next = VetchAllocateRecording(ctx);
  if (next == nullptr) return false;
  VetchAttachRecording(ctx, *next);
  FreshGroup(*next);
  return true;
}

// The end marker of a full recording at the cursor, with the group that the end closes.
void AppendNextMarker(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchAppendWord(ctx, kVetchMarkerNextRecording);
  if (vetch.groupsAllowed) {
    G3VetchAppendWord(ctx, kVetchMarkerNextRecording);
    CloseGroupAt(vetch, vetch.compareCursor - 1, kVetchMarkerNextRecording);
  }
}

// The recording is full inside a primitive, which goes on at the start of the next one. What the old recording can
// close of the primitive is closed there; the vertices that the rest needs (and a fan's or polygon's first) are staged
// again in a block of the new recording, and the compare words of the calls after the last kept vertex move with them,
// behind an opening word that replay steps over when it reaches the recording inside the primitive. Where nothing can
// be closed, the whole primitive moves. False when no recording could be had: the primitive goes on immediately.
// What of the open primitive stays in the old recording and what goes on in the next.
struct CarryPlan {
  Carry carry;
  uint32_t n = 0;     // The open block's vertices.
  uint32_t kept = 0;  // Those that the old recording closes.
  uint32_t size = 0;  // Of a vertex, in words.
  bool blockWasOpen = false;
  bool whole = false;  // The whole primitive moves.
};

CarryPlan PlanCarry(const G3VetchState& own) {
  CarryPlan plan;
  plan.blockWasOpen = own.blockOpen;
  plan.n = plan.blockWasOpen ? own.vertexCount : 0;
  const GLenum mode = own.primitiveMode;
  plan.carry = CarryOf(mode, plan.n);
  plan.whole = !plan.blockWasOpen || (mode != GL_POINTS && plan.carry.carried >= plan.n);
  if (plan.whole) plan.carry = {plan.n, plan.n, false, mode};
  if (mode == GL_POINTS) plan.carry = {0, 0, false, GL_POINTS};
  plan.kept = plan.n - plan.carry.dropped;
  plan.size = own.vertexSize;
  return plan;
}

// The vertices to stage again: a fan's or polygon's first where it is kept (`first` of them), then the carried ones.
struct StagedVertices {
  std::vector<uint32_t> words;
  uint32_t first = 0;
};

StagedVertices SaveCarriedVertices(GlContext& ctx, const CarryPlan& plan) {
  const uint32_t size = plan.size;
  StagedVertices staged{std::vector<uint32_t>(size_t{size} * (plan.carry.carried + 1))};
  if (plan.carry.first && plan.n > 0) std::copy_n(Staging(ctx), size, staged.words.data()), staged.first = 1;
  std::copy_n(Staging(ctx) + (plan.n - plan.carry.carried) * size, plan.carry.carried * size,
              staged.words.data() + staged.first * size);
  return staged;
}

// Closes in the old recording what it keeps of the primitive; returns the first compare word that moves to the next.
uint32_t CloseKeptPart(GlContext& ctx, const CarryPlan& plan, const VetchRecording& old) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  const uint32_t open = own.openPrimitive;
  const GLenum mode = own.primitiveMode;
  if (plan.whole) {
    vetch.copyWrite = std::min(old.pointers[open], plan.blockWasOpen ? own.primitiveStart : old.pointers[open]);
    return open;
  }
  const uint32_t keptEnd = own.vertexDataPos + plan.kept * plan.size;
  uint32_t moveFrom = vetch.compareCursor;
  while (moveFrom > open + 2 && old.pointers[moveFrom - 1] >= keptEnd) --moveFrom;
  if (mode == GL_LINE_LOOP) {
    std::copy_n(Staging(ctx), plan.size, own.loopFirst.data());
    own.loopFirstSaved = true;
  }
  CloseBlock(ctx, plan.kept, kPrimitiveCodes[mode == GL_LINE_LOOP ? GL_LINE_STRIP : mode]);
  vetch.copyWrite = keptEnd;
  return moveFrom;
}

// The opening of the carried part in the new recording: its mode and no constants to patch.
void OpenCarriedPart(VetchContextState& vetch, G3VetchState& own, VetchRecording& recording, const Carry& carry) {
  own.primitiveMode = carry.mode;
  recording.compare[0] = carry.mode;
  recording.compare[1] = kG3VetchNoAttributePatch;
  vetch.compareCursor = 2;
  recording.carriedBegin = 0;
  // Replay that leaves the loop in this part hands the first vertex to immediate mode, which closes the loop.
  recording.carriesLoop = own.loopFirstSaved;
  recording.carriedLoopFirst = own.loopFirst;
}

// A block of the new recording with the staged vertices again; false when none could be opened.
bool RestageVertices(GlContext& ctx, const StagedVertices& staged, uint32_t carried, uint32_t size) {
  G3VetchState& own = Own(ctx);
  if (G3VetchOpenPrimitiveBlock(ctx, own.primitiveMode, false) != 0) {
    EndStreamAt(ctx, 0);
    own.vertexCount = 0;
    ContinueImmediately(ctx, 0);
    return false;
  }
  const uint32_t count = staged.first + carried;
  std::copy_n(staged.words.data(), size_t{count} * size, Staging(ctx));
  own.vertexCount = count;
  const uint32_t position = own.primitiveLayout & vetch_layout::kPosition2 ? 2 : 3;
  for (uint32_t v = 0; v < count; ++v) {
    const float* at = reinterpret_cast<const float*>(staged.words.data() + size_t{v} * size);
    G3VetchWidenGroup(ctx, at[0], at[1], position == 3 ? at[2] : 0.0f);
  }
  return true;
}

// Where the compare words that moved pointed in the old block, and where the carried vertices lie in the new one.
struct OldBlock {
  uint32_t data = 0;
  uint32_t constants = 0;
};

// The moved calls' entries point at the same places of the new block.
void AppendMovedWords(GlContext& ctx, const CarryPlan& plan, const StagedVertices& staged, OldBlock old,
                      std::span<const uint32_t> moved, std::span<const uint32_t> movedAt) {
  VetchContextState& vetch = Core(ctx);
  const G3VetchState& own = Own(ctx);
  VetchRecording& recording = vetch.Current();
  const uint32_t size = plan.size;
  const uint32_t data = own.vertexDataPos;
  const uint32_t constants = own.dataHeader + 1;
  if (!plan.whole) recording.pointers[1] = constants;
  for (size_t k = 0; k < moved.size(); ++k) {
    const uint32_t at = movedAt[k];
    uint32_t rebased = 0;
    if (plan.blockWasOpen && at >= old.data && size != 0) {
      const uint32_t j = (at - old.data) / size;
      rebased = data + (staged.first + j - (plan.n - plan.carry.carried)) * size;
    } else if (plan.blockWasOpen && at >= old.constants) {
      rebased = constants;
    }
    recording.compare[vetch.compareCursor] = moved[k];
    recording.pointers[vetch.compareCursor++] = rebased;
  }
  if (plan.blockWasOpen) vetch.copyWrite = data + own.vertexCount * size;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

bool CarryPrimitive(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  VetchRecording* next = VetchAllocateRecording(ctx);
  if (next == nullptr) return StopInPrimitive(ctx);
  VetchRecording& old = vetch.Current();
  const CarryPlan plan = PlanCarry(own);
  const StagedVertices staged = SaveCarriedVertices(ctx, plan);
  const OldBlock oldBlock{own.vertexDataPos, own.dataHeader + 1};
  const uint32_t moveFrom = CloseKeptPart(ctx, plan, old);
  const std::vector<uint32_t> moved(old.compare.data() + moveFrom, old.compare.data() + vetch.compareCursor);
  const std::vector<uint32_t> movedAt(old.pointers.data() + moveFrom, old.pointers.data() + vetch.compareCursor);

  // The old recording: what it holds runs, and the stream goes on in the next one where the moved words began.
  G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
  vetch.copyIssued = vetch.copyWrite;
  vetch.compareCursor = moveFrom;
  old.pointers[moveFrom] = vetch.copyWrite;
  AppendNextMarker(ctx);
  VetchAttachRecording(ctx, *next);
  FreshGroup(*next);
  own.lastEnd = kG3VetchNone;
  own.lastMode = -1;

  own.blockOpen = false;
  if (!plan.whole) OpenCarriedPart(vetch, own, vetch.Current(), plan.carry);
  own.openPrimitive = 0;
  if (plan.blockWasOpen && !RestageVertices(ctx, staged, plan.carry.carried, plan.size)) return false;
  AppendMovedWords(ctx, plan, staged, oldBlock, moved, movedAt);
  return true;
}

}  // namespace

void G3PackStreamFormatField(std::span<uint32_t> words, uint32_t stream, uint32_t strideWords, uint32_t components) {
  // The stream's size entry of the stream-format packet, in the stream's half of its pair word.
  const uint32_t entry = stream_size::ElementWords::Encode(components) | stream_size::StrideWords::Encode(strideWords);
  words[stream / 2] |= entry << (stream % 2 * 16);
}

void G3VetchAppendWord(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Core(ctx);
  VetchRecording& recording = vetch.Current();
  recording.compare[vetch.compareCursor++] = word;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
}

void G3VetchWidenGroup(GlContext& ctx, float x, float y, float z) {
  VetchContextState& vetch = Core(ctx);
  VetchRecording& recording = vetch.Current();
  if (vetch.groupsAllowed && recording.groupsUsed < recording.groups.size()) {
    recording.groups[recording.groupsUsed].Widen(x, y, z);
  }
}

void G3VetchAppendClosingWord(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Core(ctx);
  G3VetchAppendWord(ctx, word);
  if (!vetch.groupsAllowed || vetch.copyWrite - vetch.groupStart < vetch.groupThreshold) return;
  Own(ctx).lastEnd = kG3VetchNone;
  CloseGroupAt(vetch, vetch.compareCursor - 1, word);
  vetch.groupStart = vetch.copyWrite;
}

void G3VetchFlushRecorded(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  if (vetch.currentRecording == nullptr) return;
  if (vetch.copyWrite > vetch.copyIssued) {
    G3EmitRecordedBlockCall(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
    vetch.copyIssued = vetch.copyWrite;
  }
  FreshGroup(vetch.Current());
  vetch.groupStart = vetch.copyWrite;
  vetch.groupsAllowed = true;
}

bool G3VetchReserve(GlContext& ctx, uint32_t n) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  if (vetch.currentRecording == nullptr) return false;
  if (FreeCommandWords(vetch) > n && FreeCompareWords(vetch) > kCompareMargin) return true;
  G3VetchRestorePatchedAttributes(ctx);
  // What no recording could hold is not recorded at all.
  if (n + kBeginRoomWords >= Vetch(ctx).Current().CopyWords()) {
    if (own.openPrimitive != kG3VetchNone) return StopInPrimitive(ctx);
    G3VetchStopRecording(ctx);
    return false;
  }
  if (own.openPrimitive == kG3VetchNone) {
    G3VetchSendRange(ctx, vetch.copyIssued, vetch.copyWrite);
    vetch.copyIssued = vetch.copyWrite;
    const uint32_t marker = vetch.compareCursor;
    AppendNextMarker(ctx);
    if (NewRecording(ctx)) return true;
    // The close of the recording took its used words as they were; the marker now ends the stream.
    vetch.Current().compare[marker] = kVetchMarkerInvalid;
    G3VetchEndForFrame(ctx);
    return false;
  }

  return CarryPrimitive(ctx);
}

bool G3VetchSplitPrimitive(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  if (FreeCommandWords(vetch) < kSplitRoomWords) return G3VetchReserve(ctx, kSplitReserveWords);
  const uint32_t n = own.vertexCount;
  const Carry carry = CarryOf(own.primitiveMode, n);
  const uint32_t size = own.vertexSize;
  const uint32_t code = kPrimitiveCodes[own.primitiveMode == GL_LINE_LOOP ? GL_LINE_STRIP : own.primitiveMode];
  if (own.primitiveMode == GL_POINTS || carry.carried < 1) {
    CloseBlock(ctx, n, code);
    G3VetchOpenPrimitiveBlock(ctx, own.primitiveMode, false);
    return true;
  }
  std::array<uint32_t, 16> first{};
  std::array<uint32_t, 4 * 16> carried{};
  std::copy_n(Staging(ctx), size, first.data());
  std::copy_n(Staging(ctx) + (n - carry.carried) * size, carry.carried * size, carried.data());
  const uint32_t kept = n - carry.dropped;
  vetch.copyWrite = own.vertexDataPos + kept * size;
  CloseBlock(ctx, kept, code);
  if (own.primitiveMode == GL_LINE_LOOP) {
    // The loop's first vertex closes it at glEnd.
    std::copy_n(first.data(), size, own.loopFirst.data());
    own.loopFirstSaved = true;
  }
  own.primitiveMode = carry.mode;
  G3VetchOpenPrimitiveBlock(ctx, carry.mode, false);
  uint32_t* staged = Staging(ctx);
  own.vertexCount = 0;
  if (carry.first) {
    std::copy_n(first.data(), size, staged);
    own.vertexCount = 1;
  }
  std::copy_n(carried.data(), carry.carried * size, staged + own.vertexCount * size);
  own.vertexCount += carry.carried;
  vetch.copyWrite += own.vertexCount * size;
  return true;
}

uint32_t G3VetchOpenPrimitiveBlock(GlContext& ctx, GLenum mode, bool markNoPatch) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  BlockStreams streams;
  if (!DescribePrimitiveStreams(ctx, own.primitiveLayout, streams)) return 1;
  VetchRecording& recording = vetch.Current();
  const uint32_t s = streams.count;
  const uint32_t c = 3 * (s / 2) + 2 * (s % 2);
  const uint32_t headerWords = (s + 1) / 2 * 2 + c + 9;
  const uint32_t start = vetch.copyWrite;
  const uint32_t data = start + headerWords;
  const uint32_t dataAddress = recording.CardAddress(data);
  uint32_t* at = recording.CopyWord(start);
  WriteStreamPackets(ctx, at, streams, [&](uint32_t i) {
    return streams.constant[i] ? dataAddress + 4 * streams.offset[i]
                               : dataAddress + 4 * (streams.constantWords + streams.offset[i]);
  });
  const uint32_t k = streams.constantWords;
  const uint32_t format = ((streams.layout << vetch_format::kLayoutShift) & vetch_format::kLayoutMask) |
                          streams.vertexWords |
                          (streams.constantFlags & ((1u << vetch_format::kConstantWordsShift) - 1)) |
                          (k & vetch_format::kConstantWordsMask) << vetch_format::kConstantWordsShift;
  *at++ = kNop;
  *at++ = format;
  *at++ = kBlockDraw;
  own.typeWord = static_cast<uint32_t>(at - recording.CopyWord(0));
  *at++ = DrawControl(kPrimitiveCodes[mode], 0);
  own.dataHeader = static_cast<uint32_t>(at - recording.CopyWord(0));
  *at++ = (k > 0 ? k - 1 : 0) << kCountShift | kNop;
  at = std::copy_n(streams.constants.begin(), k, at);
  if (k == 0 && markNoPatch && own.openPrimitive != kG3VetchNone) {
    recording.compare[own.openPrimitive + 1] = kG3VetchNoAttributePatch;
  }
  own.primitiveStart = start;
  own.primitiveLayout = streams.layout;
  own.vertexSize = streams.vertexWords;
  vetch.copyWrite = own.vertexDataPos = data + k;
  own.blockOpen = true;
  own.vertexCount = 0;
  return 0;
}

bool G3VetchOpenFirstBlock(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  own.primitiveLayout = own.attributesSet;
  if (!G3VetchReserve(ctx, kBeginRoomWords)) return false;
  if (G3VetchOpenPrimitiveBlock(ctx, own.primitiveMode, true) != 0) {
    G3VetchAppendWord(ctx, kVetchMarkerInvalid);
    G3VetchEndForFrame(ctx);
    ContinueImmediately(ctx, 0);
    return false;
  }
  VetchRecording& recording = vetch.Current();
  const uint32_t open = own.openPrimitive;
  const uint32_t dataStart = own.dataHeader + 1;
  recording.pointers[open + 1] = dataStart;
  for (uint32_t k = open + 2; k <= vetch.compareCursor; ++k) recording.pointers[k] = vetch.copyWrite;
  return true;
}

bool G3VetchStageVertex(GlContext& ctx, std::span<const uint32_t> words, float x, float y, float z) {
  G3VetchState& own = Own(ctx);
  const VetchContextState& vetch = Vetch(ctx);
  const uint32_t size = own.vertexSize;
  const bool blockFull =
      own.vertexCount + 1 >= kG3VetchMaxBlockVertices ||
      (own.vertexCount + 1) * size + (own.vertexDataPos - own.dataHeader) > kG3VetchMaxBlockDataWords ||
      (own.vertexCount + 1) * size > StagingCapacity(ctx);
  if (blockFull && !G3VetchSplitPrimitive(ctx)) return false;
  if (FreeCommandWords(vetch) <= size + kCompareMargin && !G3VetchReserve(ctx, size + kCompareMargin)) return false;
  std::copy(words.begin(), words.end(), Staging(ctx) + own.vertexCount * own.vertexSize);
  ++own.vertexCount;
  Core(ctx).copyWrite += own.vertexSize;
  G3VetchWidenGroup(ctx, x, y, z);
  return true;
}

namespace {

// Whether a block can describe each of the draw's streams.
bool BlockDescribes(const StreamLayout& layout) {
  if (layout.count == 0) return false;
  for (uint32_t i = 0; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    const bool described = input.kind == InputKind::kPosition || input.kind == InputKind::kNormal ||
                           input.kind == InputKind::kColor || (input.kind == InputKind::kTexCoord && input.unit == 0);
    if (!described) return false;
  }
  return true;
}

// The streams of a vertex-buffer draw in its block of video memory: the varying ones interleaved in each vertex
// after the position, the constant ones after the vertices.
class BufferDrawStreams {
 public:
  BufferDrawStreams(const VetchVideoWords& block, uint32_t count, uint32_t vertexWords)
      : block_(block), constantAt_(count * vertexWords), constants_(block.cpuAddress + constantAt_) {
    streams.vertexWords = vertexWords;
  }

  // False for a stream that a block cannot describe.
  bool Place(uint32_t i, const StreamInput& input, uint32_t formatFlags, const float* sharedNormal,
             const CurrentAttributes& current) {
    streams.type[i] = GL_FLOAT;
    switch (input.kind) {
      case InputKind::kPosition:
        addresses[i] = block_.gpuAddress;
        streams.components[i] = 3;
        return true;
      case InputKind::kNormal:
        if (fast_path_index::Normal::Get(formatFlags)) {
          Varying(i, 3, 3, GL_FLOAT, false);
        } else {
          Constant(i, sharedNormal != nullptr ? sharedNormal : current.normals[0].data(), 3);
        }
        return true;
      case InputKind::kColor:
        switch (fast_path_index::Color::Get(formatFlags)) {
          case FastColor::kFourFloats: Varying(i, 4, 4, GL_FLOAT, false); break;
          case FastColor::kThreeFloats: Varying(i, 3, 3, GL_FLOAT, false); break;
          case FastColor::kBytes: Varying(i, 1, 4, GL_UNSIGNED_BYTE, true); break;
          case FastColor::kNone: Constant(i, current.color.data(), 4); break;
        }
        return true;
      case InputKind::kTexCoord:
        if (input.unit != 0) return false;
        if (fast_path_index::TexCoord::Get(formatFlags)) {
          Varying(i, 2, 2, GL_FLOAT, false);
        } else {
          Constant(i, current.texCoords[0].data(), 4);
        }
        return true;
      default: return false;
    }
  }

  BlockStreams streams;
  std::array<uint32_t, kMaxArrayStreams> addresses{};

 private:
  void Constant(uint32_t i, const float* values, uint32_t words) {
    std::memcpy(constants_, values, 4 * size_t{words});
    addresses[i] = block_.gpuAddress + 4 * constantAt_;
    constants_ += words, constantAt_ += words;
    streams.components[i] = words;
    streams.constant[i] = true;
  }
  void Varying(uint32_t i, uint32_t words, uint32_t components, GLenum type, bool normalized) {
    addresses[i] = block_.gpuAddress + 4 * offset_;
    offset_ += words;
    streams.components[i] = components;
    streams.type[i] = type;
    streams.normalized[i] = normalized;
  }

  const VetchVideoWords& block_;
  uint32_t offset_ = 3;  // After the position.
  uint32_t constantAt_;
  uint32_t* constants_;
};

}  // namespace

uint32_t G3VetchRecordVertexBufferDraw(GlContext& ctx, uint32_t*& out, GLenum mode, uint32_t count,
                                       uint32_t vertexWords, uint32_t totalWords, uint32_t formatFlags,
                                       const float* sharedNormal) {
  VetchContextState& vetch = Core(ctx);
  const StreamLayout& layout = G3(ctx).arrayStreams->layout;
  // A draw that the block cannot describe, or whose commands have no room, takes no video memory.
  if (!BlockDescribes(layout)) return 1;
  const uint32_t s = layout.count;
  const uint32_t headerWords = (s + 1) / 2 * 2 + 3 * (s / 2) + 2 * (s % 2) + 4 + 2;
  if (FreeCommandWords(vetch) <= headerWords) return 2;
  VetchVideoWords block;
  if (!VetchAllocVideoWords(ctx, block, totalWords)) return 2;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  BufferDrawStreams placed(block, count, vertexWords);
  for (uint32_t i = 0; i < layout.count; ++i) {
    if (!placed.Place(i, layout.inputs[i], formatFlags, sharedNormal, *ctx.current)) return 1;
  }
  placed.streams.count = layout.count;
  VetchRecording& recording = vetch.Current();
  uint32_t* at = recording.CopyWord(vetch.copyWrite);
  WriteStreamPackets(ctx, at, placed.streams, [&](uint32_t i) { return placed.addresses[i]; });
  *at++ = kBufferDraw;
  *at++ = DrawControl(kPrimitiveCodes[mode], count);
  vetch.copyWrite = static_cast<uint32_t>(at - recording.CopyWord(0));
  out = block.cpuAddress;
  return 0;
}

bool G3VetchModeStateWords(GlContext& ctx, GLenum mode, std::span<uint32_t, 10> words, bool& unchanged) {
  PathRecords& paths = *G3(ctx).paths;
  const PrimitiveEmulationVariant* variant = paths.currentEmulationVariant;
  unchanged = false;
  if (static_cast<int32_t>(mode) == paths.emulationPrimitiveMode) return unchanged = true;
  if (variant == nullptr || paths.emulationPrimitiveMode < 0) return false;
  if (variant->shaderMode[mode] != variant->shaderMode[paths.emulationPrimitiveMode]) return false;
  RegisterShadow& shadow = G3(ctx).registerShadow;
  std::array<uint32_t, kPrimitiveModeRegisters> before{};
  for (uint32_t i = 0; i < kPrimitiveModeRegisters; ++i) before[i] = shadow[kPrimitiveModeRegisterList[i]];
  paths.emulationPrimitiveMode = static_cast<int32_t>(mode);
  const std::array<uint32_t, kPrimitiveModeRegisters> after = G3PrimitiveModeShadows(ctx, mode);
  unchanged = before == after;
  for (uint32_t i = 0; i < kPrimitiveModeRegisters; ++i) {
    words[2 * i] = RegistersHeader(kPrimitiveModeRegisterList[i], 1);
    words[2 * i + 1] = after[i];
  }
  return true;
}

bool G3VetchRecordPrimitiveModeState(GlContext& ctx, GLenum mode) {
  VetchContextState& vetch = Core(ctx);
  std::array<uint32_t, kModeStateWords> words{};
  bool unchanged = false;
  if (!G3VetchModeStateWords(ctx, mode, words, unchanged)) return false;
  if (unchanged) return true;
  if (!G3VetchReserve(ctx, kModeStateWords)) return false;
  std::copy(words.begin(), words.end(), vetch.Current().CopyWord(vetch.copyWrite));
  vetch.copyWrite += kModeStateWords;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kModeState);
  hasher.Add(words);
  G3VetchAppendWord(ctx, hasher.Word());
  return true;
}

void G3VetchRecordBegin(GLenum mode) {
  GlContext& ctx = CurrentContext();
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  BeginState& begin = ctx.validation->BeginMode;
  if (mode > GL_POLYGON) return IcdSetGlError(GL_INVALID_ENUM);
  if (!G3(ctx).paths->captureActive) {
    G3(ctx).paths->captureActive = true;
    begin = BeginState::kNeedsValidation;
  }
  G3(ctx).streamLayoutChanged[0] = true;
  if (begin == BeginState::kNeedsValidation) {
    G3VetchFlushRecorded(ctx);
    StreamLayout& streams = G3(ctx).arrayStreams->layout;
    streams.layout = 1;
    streams.classRevalidation = true;
    DispatchTable* table = ctx.dispatch;
    ctx.validation->ValidateProc(ctx);
    streams.classRevalidation = false;
    begin = BeginState::kOutside;
    if (table != ctx.dispatch) IcdSetDispatchTable(ctx, *table);
    return ctx.immediate->glBegin(mode);
  }
  if (begin == BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  if (!G3VetchRecording(ctx)) return ctx.immediate->plainBeginEntry(mode);
  // A primitive that the processor draws is not recorded: replayed, it would go to the engine.
  if (G3PrimitiveNeedsProcessor(ctx, mode)) {
    G3VetchBreakStream(ctx, kVetchBreakPause);
    return ctx.immediate->plainBeginEntry(mode);
  }
  G3VetchUpdateClassForStreams(ctx, mode);
  if ((FreeCommandWords(vetch) < kBeginRoomWords || FreeCompareWords(vetch) <= kCompareMargin) &&
      !G3VetchReserve(ctx, kBeginReserveWords)) {
    return ctx.immediate->plainBeginEntry(mode);
  }
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  if (G3(ctx).paths->currentEmulationVariant != nullptr && !G3VetchRecordPrimitiveModeState(ctx, mode)) {
    G3VetchFlushRecorded(ctx);
    CallIfSet(ctx.layerVertices->SetPrimitiveModeState, ctx, mode);
    ToNormalTable(ctx);
    return ctx.immediate->plainBeginEntry(mode);
  }
  own.openPrimitive = vetch.compareCursor;
  own.primitiveMode = mode;
  own.primitiveLayout = own.attributesSet = own.vertexSize = own.vertexCount = 0;
  own.blockOpen = false;
  own.loopFirstSaved = false;
  G3VetchAppendWord(ctx, mode | (static_cast<int32_t>(mode) != own.lastMode ? kG3VetchModeChanged : 0));
  G3VetchAppendWord(ctx, G3VetchCurrentAttributesWord(ctx));
  begin = BeginState::kInsidePrimitive;
}

namespace {

// A split loop is closed by its first vertex, and goes on as a strip. Returns the mode that the block draws, and the
// block's vertices in n.
GLenum CloseSplitLoop(GlContext& ctx, uint32_t& n) {
  G3VetchState& own = Own(ctx);
  GLenum mode = own.primitiveMode;
  n = own.blockOpen ? own.vertexCount : 0;
  if (own.loopFirstSaved && n > 0 && own.blockOpen) {
    std::copy_n(own.loopFirst.data(), own.vertexSize, Staging(ctx) + n * own.vertexSize);
    Core(ctx).copyWrite += own.vertexSize;
    n = ++own.vertexCount;
    mode = GL_LINE_STRIP;
  }
  own.loopFirstSaved = false;
  return mode;
}

// Strips, fans and loops of one primitive are recorded as the independent primitive they draw, which may merge. A
// polygon stays one: flat shading takes its first vertex's colours, where a triangle takes its last's.
GLenum AsIndependent(GLenum mode, uint32_t n) {
  if (n == 2 && (mode == GL_LINE_STRIP || mode == GL_LINE_LOOP)) return GL_LINES;
  if (n == 3 && (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN)) return GL_TRIANGLES;
  return mode;
}

// Joins the block to the draw of the block before it, where both draw whole independent primitives of the same mode,
// layout and constants, one right after the other; else marks the mode as changed. True when they joined.
bool JoinPreviousBlock(GlContext& ctx, GLenum a, uint32_t n) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  VetchRecording& recording = vetch.Current();
  const uint32_t open = own.openPrimitive;
  const uint32_t perPrimitive = a == GL_LINES ? 2 : a == GL_TRIANGLES ? 3 : a == GL_QUADS ? 4 : 1;
  const bool independent = a == GL_POINTS || a == GL_LINES || a == GL_TRIANGLES || a == GL_QUADS;
  if (n == 0 || !independent || static_cast<int32_t>(a) != own.lastMode || own.lastEnd == kG3VetchNone ||
      own.lastEnd + 1 != open || n % perPrimitive != 0) {
    return false;
  }
  // Only whole primitives join, so that no vertex left over shifts the ones after it.
  const uint32_t* prevType = recording.CopyWord(own.prevTypeWord);
  const uint32_t prevCount = *prevType >> 16;
  const uint32_t prevFormat = *recording.CopyWord(own.prevTypeWord - 2);
  const uint32_t headerWords = own.vertexDataPos - own.primitiveStart;
  const bool sameLayout = (prevFormat & vetch_format::kLayoutMask) ==
                          ((own.primitiveLayout << vetch_format::kLayoutShift) & vetch_format::kLayoutMask);
  const bool whole = prevCount % perPrimitive == 0;
  const bool fits =
      whole && n + prevCount < kJoinLimit && 4 * (vetch.copyWrite - headerWords - own.prevDataHeader) < kJoinLimit;
  // The joined vertices take the earlier block's constants: only blocks whose constants are the same join.
  const uint32_t constants = own.vertexDataPos - own.dataHeader - 1;
  const uint32_t* format = recording.CopyWord(own.typeWord - 2);
  const bool sameConstants =
      (*format & ~vetch_format::kVertexWordsMask) == (prevFormat & ~vetch_format::kVertexWordsMask) &&
      std::equal(recording.CopyWord(own.dataHeader + 1), recording.CopyWord(own.dataHeader + 1 + constants),
                 recording.CopyWord(own.prevDataHeader + 1));
  if (!sameLayout || !fits || !sameConstants) {
    recording.compare[open] |= kG3VetchModeChanged;
    return false;
  }
  uint32_t* prevTypeWord = recording.CopyWord(own.prevTypeWord);
  stream_draw::Code::Set(*prevTypeWord, kPrimitiveCodes[a]);
  own.dataHeader = own.prevDataHeader;
  own.vertexDataPos = own.primitiveStart;
  recording.pointers[open + 1] = recording.pointers[open];
  for (uint32_t k = open + 2; k <= vetch.compareCursor; ++k) recording.pointers[k] -= headerWords;
  vetch.copyWrite -= headerWords;
  own.vertexCount += prevCount;
  recording.compare[own.lastEnd] = kVetchMarkerEnd;
  recording.compare[open + 1] = kG3VetchNoAttributePatch;
  own.typeWord = own.prevTypeWord;
  return true;
}

// The block's draw gets its count and mode, and its vertices from the staging; the merged draw's earlier vertices
// are in place already, so only this primitive's are copied.
void CloseRecordedBlock(GlContext& ctx, GLenum a, uint32_t n, bool merged) {
  G3VetchState& own = Own(ctx);
  VetchRecording& recording = Core(ctx).Current();
  if (!merged) own.prevTypeWord = own.typeWord, own.prevDataHeader = own.dataHeader;
  const uint32_t count = merged ? own.vertexCount : n;
  uint32_t* type = recording.CopyWord(own.typeWord);
  *type = (*type & ~stream_draw::Count::kMask) | count << stream_draw::Count::kShift;
  if (!merged) stream_draw::Code::Set(*type, kPrimitiveCodes[a]);
  const uint32_t dataEnd = own.vertexDataPos + n * own.vertexSize;
  std::memcpy(recording.CopyWord(own.vertexDataPos), Staging(ctx), 4 * size_t{n} * own.vertexSize);
  *recording.CopyWord(own.dataHeader) = (dataEnd - own.dataHeader - 2) << kCountShift | kNop;
  own.vertexCount = 0;
  own.blockOpen = false;
}

}  // namespace

void G3VetchRecordEnd() {
  GlContext& ctx = CurrentContext();
  G3VetchState& own = Own(ctx);
  BeginState& begin = ctx.validation->BeginMode;
  if (begin != BeginState::kInsidePrimitive) return IcdSetGlError(GL_INVALID_OPERATION);
  begin = BeginState::kOutside;
  uint32_t n = 0;
  const GLenum a = AsIndependent(CloseSplitLoop(ctx, n), n);
  const bool merged = JoinPreviousBlock(ctx, a, n);
  const uint32_t endAt = Core(ctx).compareCursor;
  own.openPrimitive = kG3VetchNone;
  own.lastMode = static_cast<int32_t>(a);
  if (n > 0) CloseRecordedBlock(ctx, a, n, merged);
  own.lastEnd = n > 0 ? endAt : kG3VetchNone;
  if (n == 0) own.lastMode = -1;
  G3VetchAppendClosingWord(ctx, kG3VetchWordEnd);
}

void G3VetchReissueCurrentAttributes(GlContext& ctx) {
  // All three: the recorded blocks carry their attributes in streams, so the registers may hold older values than
  // the current ones, also for attributes that were not given since glBegin. A value that an immediate entry left
  // in its packet is the current one, and is read back first.
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  const CurrentAttributes current = *ctx.current;
  ctx.immediate->glNormal3fv(current.normals[0].data());
  ctx.immediate->glColor4fv(current.color.data());
  ctx.immediate->glTexCoord4fv(current.texCoords[0].data());
}

void G3VetchStopRecording(GlContext& ctx) {
  VetchContextState& vetch = Core(ctx);
  G3VetchState& own = Own(ctx);
  if (vetch.currentRecording == nullptr || vetch.state != VetchState::kRecord) return;
  if (own.openPrimitive != kG3VetchNone) {
    StopInPrimitive(ctx);
    return;
  }
  G3VetchFlushRecorded(ctx);
  EndStreamAt(ctx, vetch.compareCursor);
}

void G3VetchBreakRecording(GlContext& ctx, int kind) {
  G3VetchState& own = Own(ctx);
  // What follows a call that was not recorded never joins what came before it.
  own.lastMode = -1;
  own.lastEnd = kG3VetchNone;
  if (own.openPrimitive != kG3VetchNone || kind == kVetchBreakEnd) {
    G3VetchStopRecording(ctx);
    return;
  }
  G3VetchFlushRecorded(ctx);
  if (kind != kG3VetchBreakTransparent) ToNormalTable(ctx);
}

}  // namespace zrv::gl
