#include "opengl/layers/g2/draw/wrap.h"

#include <algorithm>
#include <array>
#include <span>

#include "opengl/base/current_context.h"
#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

// An open primitive of up to this many words, its opening header included, moves whole without being read.
constexpr size_t kShortPrimitiveWords = 256;

constexpr uint32_t kEndWhole = 2;    // Closes a primitive that ended on whole elements.
constexpr uint32_t kEndCarried = 1;  // Closes one whose last vertices go on in the next stream.

constexpr size_t kPreambleWords = 12;

constexpr uint32_t PacketLength(uint32_t header) {
  using namespace CommandPacketHeader;
  switch (Kind::Get(header)) {
    case PacketKind::kRegisterPair: return 3;
    case PacketKind::kFiller: return 1;
    default: return CountLessOne::Get(header) + 2;
  }
}

constexpr bool IsRegisters(uint32_t header, Register reg) {
  using namespace CommandPacketHeader;
  return Kind::Get(header) == PacketKind::kRegisters && FirstRegister::Get(header) == reg.index;
}

constexpr bool IsPosition(uint32_t header) {
  return IsRegisters(header, kPosition) || IsRegisters(header, kPosition2) || IsRegisters(header, kPosition4);
}

// The registers of the vertex engine's other inputs (the further units' coordinates, the secondary colour, the
// material colours, the values that a vertex shader's variants take, fog coordinates and weights).
constexpr uint32_t kFirstInputRegister = kFirstOtherInput.index;
constexpr uint32_t kEndInputRegisters = kPosition2.index;
constexpr size_t kMostOtherPackets = 24;

bool IsOtherInput(uint32_t header) {
  using namespace CommandPacketHeader;
  if (Kind::Get(header) != PacketKind::kRegisters) return false;
  const uint32_t first = FirstRegister::Get(header);
  return first >= kFirstInputRegister && first < kEndInputRegisters && first != kTexCoord0.index &&
         first != kColor.index;
}

// The attribute packets in force at some point of the primitive; null where none was written since glBegin. Of the
// other inputs, the last packet of each first register, in the order they were last written.
struct InForce {
  const uint32_t* color = nullptr;
  const uint32_t* normal = nullptr;
  const uint32_t* texCoord = nullptr;
  std::array<const uint32_t*, kMostOtherPackets> others{};
  size_t otherCount = 0;

  void Take(const uint32_t* packet) {
    if (IsRegisters(*packet, kColor) || IsRegisters(*packet, kPackedColor)) color = packet;
    if (IsRegisters(*packet, kNormal)) normal = packet;
    if (IsRegisters(*packet, kTexCoord0)) texCoord = packet;
    if (IsOtherInput(*packet)) TakeOther(packet);
  }

  std::span<const uint32_t* const> Others() const { return std::span(others).first(otherCount); }
  size_t OtherWords() const {
    size_t words = 0;
    for (const uint32_t* packet : Others()) words += PacketLength(*packet);
    return words;
  }

 private:
  void TakeOther(const uint32_t* packet) {
    constexpr uint32_t kTarget = CommandPacketHeader::OneRegister::kMask | CommandPacketHeader::FirstRegister::kMask;
    const auto same = [&](const uint32_t* other) { return (*other & kTarget) == (*packet & kTarget); };
    auto* end = others.begin() + otherCount;
    auto* found = std::find_if(others.begin(), end, same);
    // The oldest goes when there is no room; a later write of its register is more likely to follow.
    if (found == end && otherCount == others.size()) found = others.begin();
    if (found != end || otherCount == others.size()) {
      std::move(found + 1, end, found);
      --otherCount;
    }
    others[otherCount++] = packet;
  }
};

// The attributes in force at the start of every so many vertices: the walk keeps the last two such checkpoints, and
// replays the packets between one of them and a later vertex when that vertex is carried. Taking the whole record at
// every vertex cost more than the rest of the walk.
struct Checkpoint {
  const uint32_t* start = nullptr;
  InForce attributes;
};

// What the walk over an open primitive finds.
struct Vertices {
  static constexpr size_t kCheckpointStep = 64;

  size_t complete = 0;
  std::array<uint32_t*, 4> ring{};          // Vertex k starts at ring[k % 4]; the partial vertex is number `complete`.
  std::array<Checkpoint, 2> checkpoints{};  // Vertex k of every kCheckpointStep, at [k / kCheckpointStep % 2].
  std::span<const uint32_t> first;          // The words of the first vertex.

  // For one of the last four vertices, the partial one included.
  uint32_t* Start(size_t vertex) const { return ring[vertex % ring.size()]; }
  InForce AttributesAt(size_t vertex) const {
    const size_t from = vertex - vertex % kCheckpointStep;
    const Checkpoint& checkpoint = checkpoints[from / kCheckpointStep % checkpoints.size()];
    InForce attributes = checkpoint.attributes;
    for (const uint32_t* at = checkpoint.start; at < Start(vertex); at += PacketLength(*at)) attributes.Take(at);
    return attributes;
  }
};

// The packets of the commonest vertices, a normal and a position of three floats each, are known by their headers
// alone; every other packet is decoded.
constexpr uint32_t kNormalHeader = RegistersHeader(kNormal, 3);
constexpr uint32_t kPositionHeader = RegistersHeader(kPosition, 3);
constexpr uint32_t kNormalWords = PacketLength(kNormalHeader);
constexpr uint32_t kPositionWords = PacketLength(kPositionHeader);
constexpr uint32_t kPairWords = kNormalWords + kPositionWords;

Vertices Walk(uint32_t* from, const uint32_t* end) {
  using V = Vertices;
  Vertices found;
  InForce attributes;
  found.ring[0] = from;
  found.checkpoints[0] = {from, attributes};
  // `next` is where the vertex that a position packet completed is followed.
  const auto completed = [&](uint32_t* next) {
    if (found.complete == 0) found.first = {from, next};
    const size_t vertex = ++found.complete;
    found.ring[vertex % found.ring.size()] = next;
    if (vertex % V::kCheckpointStep == 0) found.checkpoints[vertex / V::kCheckpointStep % 2] = {next, attributes};
  };
  // Vertices of a normal and a position each, from `run` to `next`: within them only the normal changes, and vertex
  // k of them starts k pairs in.
  const auto completedRun = [&](uint32_t* run, uint32_t* next) {
    const size_t before = found.complete;
    const auto startOf = [&](size_t vertex) { return run + (vertex - before) * kPairWords; };
    if (before == 0) found.first = {from, startOf(1)};
    found.complete += static_cast<size_t>(next - run) / kPairWords;
    const size_t last = found.complete;
    for (size_t vertex = std::max(before + 1, last - std::min<size_t>(last, 3)); vertex <= last; ++vertex) {
      found.ring[vertex % found.ring.size()] = startOf(vertex);
    }
    for (size_t vertex = (before / V::kCheckpointStep + 1) * V::kCheckpointStep; vertex <= last;
         vertex += V::kCheckpointStep) {
      InForce there = attributes;
      there.normal = startOf(vertex) - kPairWords;
      found.checkpoints[vertex / V::kCheckpointStep % 2] = {startOf(vertex), there};
    }
    attributes.normal = next - kPairWords;
  };
  for (uint32_t* at = from; at < end;) {
    const uint32_t header = *at;
    if (header == kNormalHeader) {
      uint32_t* const run = at;
      while (at + kPairWords <= end && at[0] == kNormalHeader && at[kNormalWords] == kPositionHeader) at += kPairWords;
      if (at != run) {
        completedRun(run, at);
        continue;
      }
      attributes.normal = at;
      at += kNormalWords;
      continue;
    }
    if (header != kPositionHeader) attributes.Take(at);
    const bool position = header == kPositionHeader || IsPosition(header);
    at += PacketLength(header);
    if (position && at <= end) completed(at);
  }
  return found;
}

// How each mode goes on in the next stream: how many vertices it carries, and where the full stream ends.
enum class Cut { kNone, kCarried, kLastVertex };
struct Carry {
  size_t vertices = 0;
  Cut cut = Cut::kNone;
  bool saveFirst = false;
  GLenum reopenAs = GL_POINTS;
};

// A fan or a polygon takes its first vertex and its last one: each triangle of the full stream stays drawn once.
Carry CarryOf(GLenum mode, size_t complete) {
  const bool odd = complete % 2 != 0;
  switch (mode) {
    case GL_LINES: return {complete % 2, Cut::kCarried, false, GL_LINES};
    case GL_LINE_LOOP: return {1, Cut::kNone, true, GL_LINE_STRIP};
    case GL_LINE_STRIP: return {1, Cut::kNone, false, GL_LINE_STRIP};
    case GL_TRIANGLES: return {complete % 3, Cut::kCarried, false, GL_TRIANGLES};
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP: return {odd ? 3u : 2u, odd ? Cut::kLastVertex : Cut::kNone, false, mode};
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: return {1, Cut::kNone, true, mode};
    case GL_QUADS: return {complete % 4, Cut::kCarried, false, GL_QUADS};
    default: return {0, Cut::kNone, false, GL_POINTS};
  }
}

// A packet that the walk found, or the value that was in force when the primitive opened.
uint32_t* PutInForce(uint32_t* at, const uint32_t* packet, std::span<const uint32_t> opening) {
  const std::span<const uint32_t> words = packet != nullptr ? std::span(packet, PacketLength(*packet)) : opening;
  return std::copy(words.begin(), words.end(), at);
}

constexpr size_t kLaterUnitWords = (kFetchedUnits - 1) * PacketWords(4);
// What PutAttributes writes besides the other inputs' packets.
constexpr size_t kCarriedAttributeWords = kAttributePacketWords + kLaterUnitWords;

// The attribute packets in force at a vertex, so that it may be drawn again after later vertices changed them. The
// further units' coordinates that the primitive had not yet written go first, as they were when it opened: the full
// state of the next stream holds the last values instead.
uint32_t* PutAttributes(uint32_t* at, const ImmediatePrimitive& primitive, const InForce& attributes) {
  std::array<uint32_t, kAttributePacketWords> opening{};
  G2WriteAttributePackets(opening.data(), primitive.color, primitive.normal, primitive.texCoord);
  const std::span<const uint32_t> all(opening);
  at = PutInForce(at, attributes.color, all.first(5));
  at = PutInForce(at, attributes.normal, all.subspan(5, 4));
  at = PutInForce(at, attributes.texCoord, all.subspan(9));
  for (uint32_t unit = 1; unit < kFetchedUnits; ++unit) {
    const Register reg = TexCoordRegister(unit);
    const auto written = [&](const uint32_t* packet) { return IsRegisters(*packet, reg); };
    if (std::ranges::any_of(attributes.Others(), written)) continue;
    PacketWriter(at).Write(reg, primitive.laterUnitTexCoords[unit - 1]);
  }
  for (const uint32_t* packet : attributes.Others()) at = std::copy(packet, packet + PacketLength(*packet), at);
  return at;
}

void Submit(GlContext& ctx) {
  ctx.validation->BeginMode = BeginState::kOutside;
  KifFlushCommandBuffer(ctx);
}

void Reopen(GlContext& ctx, GLenum mode) {
  G2OpenPrimitive(ctx, mode);
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

void PointSpritesAgain(GlContext& ctx, GLenum mode) {
  if (mode == GL_POINTS && G2(ctx).immediate.pointsFlag) G2WritePointSprites(ctx, true);
}

// The words go on behind the write pointer if the fresh stream has room for them; else they are left out, and the
// primitive goes on without them.
void PutBack(GlContext& ctx, std::span<const uint32_t> words) {
  if (ctx.cursor->FreeDwords() < words.size()) return;
  StreamWriter(ctx).PutWords(words);
}

// The primitive could not be carried: it ends where it stands, and the vertices that follow until glEnd draw nothing.
void EndUncarried(GlContext& ctx) {
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndWhole);
  Submit(ctx);
  G2(ctx).openPrimitive = nullptr;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  IcdSetGlError(GL_OUT_OF_MEMORY);
}

// The open primitive, its opening packet included, moves into the fresh stream as it stands.
void CarryWhole(GlContext& ctx, uint32_t* header, bool closePreamble) {
  G2State& state = G2(ctx);
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  const size_t words = static_cast<size_t>(write - header);
  OwnedArray<uint32_t>& carry = state.immediate.carry;
  if (!carry.Reserve(words)) return EndUncarried(ctx);
  std::copy(header, write, carry.data());
  if (closePreamble) G2ClosePreamble(ctx);
  write = header;
  Submit(ctx);
  if (!closePreamble) PointSpritesAgain(ctx, state.immediate.mode);
  const size_t preambleWords = state.immediate.preamble ? kPreambleWords : 0;
  if (ctx.cursor->FreeDwords() < kCarriedAttributeWords + words + preambleWords) {
    return Reopen(ctx, state.immediate.mode);
  }
  // The vertices before the primitive's first attribute packets take the values in force when it opened.
  write = PutAttributes(write, state.immediate, {});
  // Only the preamble's no-op is written again: the opening packet is among the carried words.
  G2OpenPrimitive(ctx, state.immediate.mode);
  write = state.openPrimitive - 1;
  StreamWriter(ctx).PutWords(std::span<const uint32_t>(carry.data(), words));
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

bool SaveFirstVertex(G2State& state, const Vertices& vertices) {
  ImmediatePrimitive& primitive = state.immediate;
  // Once it was sent again at the start of a stream, the first vertex holds all its attributes itself. Until then
  // it is given those that it did not set as they stood at glBegin: the next stream's full state holds the values of
  // the wrap, which later vertices of the primitive may have changed.
  const bool prefixed = !primitive.firstVertexResent;
  const size_t prefix = prefixed ? kCarriedAttributeWords + (primitive.lit ? kMaterialPacketWords : 0) : 0;
  const size_t words = vertices.first.size() + prefix;
  if (!primitive.firstVertex.Reserve(words)) return false;
  uint32_t* at = primitive.firstVertex.data();
  if (prefixed) at = PutAttributes(at, primitive, {});
  // The vertex's own material packets, which follow, override these.
  if (prefixed && primitive.lit)
    G2WriteMaterialPackets(PacketWriter(at).Skip(kMaterialPacketWords), *primitive.materials);
  std::copy(vertices.first.begin(), vertices.first.end(), at);
  state.savedFirstVertex = {primitive.firstVertex.data(), words};
  primitive.firstVertexSaved = true;
  return true;
}

// Closes the primitive with the end word given and sends the stream.
void EndAndSubmit(GlContext& ctx, uint32_t endWord) {
  StreamWriter(ctx).Write(kPrimitiveEnd, endWord);
  ctx.validation->BeginMode = BeginState::kOutside;
  G2ClosePreamble(ctx);
  Submit(ctx);
}

// The primitive ends in this stream and opens again in the next with the vertices that the carry keeps, the
// attributes in force before them first, and a fan's or a polygon's first vertex ahead of them.
void CarryVertices(GlContext& ctx, const Vertices& vertices, const Carry& carry) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  const size_t complete = vertices.complete;
  const size_t firstCarried = complete - carry.vertices;
  uint32_t* const from = vertices.Start(firstCarried);
  const InForce attributes = vertices.AttributesAt(firstCarried);
  const size_t carriedWords = static_cast<size_t>(write - from);
  OwnedArray<uint32_t>& buffer = primitive.carry;
  if (!buffer.Reserve(carriedWords + kCarriedAttributeWords + attributes.OtherWords())) return EndUncarried(ctx);
  uint32_t* end = PutAttributes(buffer.data(), primitive, attributes);
  end = std::copy(from, write, end);
  if (carry.cut == Cut::kCarried) write = from;
  if (carry.cut == Cut::kLastVertex) write = vertices.Start(complete - 1);
  EndAndSubmit(ctx, kEndCarried);
  Reopen(ctx, carry.reopenAs);
  if (carry.reopenAs == GL_TRIANGLE_FAN || carry.reopenAs == GL_POLYGON) {
    PutBack(ctx, state.savedFirstVertex);
    primitive.firstVertexSaved = false;
    primitive.firstVertexResent = true;
  }
  PutBack(ctx, std::span<const uint32_t>(buffer.data(), end));
}

}  // namespace

void G2WrapImmediatePrimitive(GlContext& ctx) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  if (state.openPrimitive == nullptr) return KifFlushCommandBuffer(ctx);
  // The packets that the current values would be read back from are about to move or be overwritten.
  G2SyncCurrentAttributes(ctx);

  uint32_t* const write = ctx.cursor->CommandWritePointer;
  uint32_t* const header = state.openPrimitive - 1;
  if (static_cast<size_t>(write - header) <= kShortPrimitiveWords) return CarryWhole(ctx, header, false);

  const GLenum mode = primitive.mode;
  const Vertices vertices = mode == GL_POINTS ? Vertices{} : Walk(state.openPrimitive + 1, write);
  const Carry carry = CarryOf(mode, vertices.complete);
  if (mode != GL_POINTS && carry.vertices >= vertices.complete) return CarryWhole(ctx, header, true);

  if (carry.saveFirst && !primitive.firstVertexSaved && !vertices.first.empty()) {
    if (!SaveFirstVertex(state, vertices)) return EndUncarried(ctx);
    if (mode == GL_LINE_LOOP) *state.openPrimitive = G2PrimitiveBeginWord(ctx, GL_LINE_STRIP);
  }
  if (carry.vertices == 0) {
    EndAndSubmit(ctx, kEndWhole);
    PointSpritesAgain(ctx, carry.reopenAs);
    return Reopen(ctx, carry.reopenAs);
  }
  CarryVertices(ctx, vertices, carry);
}

namespace {

template <size_t kWords>
void EmitRegisterWrite(uint32_t header, const uint32_t* values) {
  GlContext& ctx = CurrentContext();
  if (ctx.cursor->FreeDwords() < kWords + 1) KifFlushCommandBuffer(ctx);
  PacketWriter out = StreamWriter(ctx);
  out.Put(header);
  out.PutWords(std::span(values, kWords));
}

}  // namespace

void G2EmitRegisterWrite1(uint32_t header, const uint32_t* values) { EmitRegisterWrite<1>(header, values); }
void G2EmitRegisterWrite4(uint32_t header, const uint32_t* values) { EmitRegisterWrite<4>(header, values); }

}  // namespace zrv::gl
