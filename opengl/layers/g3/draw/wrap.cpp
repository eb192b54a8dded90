#include "opengl/layers/g3/draw/wrap.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <span>

#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/helpers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/begin_end.h"
#include "opengl/layers/g3/draw/fog.h"
#include "opengl/layers/g3/draw/immediate_state.h"
#include "opengl/layers/g3/draw/material.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/geometry_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/polygon_state.h"
#include "opengl/state/validation_state.h"
#include "opengl/state/vertex_buffer.h"
#include "opengl/state/vertex_proc_slots.h"
#include "opengl/swrast/vertex/immediate.h"

namespace zrv::gl {
namespace {

using namespace g3::vertex_input;

// An open primitive of up to this many words, its type packet included, moves whole without being read.
constexpr size_t kMoveWholeWords = 256;

// The values that a vertex takes from the registers, one kind for each packet that sets one of them.
enum ValueKind : uint32_t {
  kColorKind,
  kSecondaryKind,
  kNormalKind,
  kFogKind,
  kEdgeKind,
  kStreamPositionKind,
  kStreamNormalKind,
  kTexCoordKind,                    // Eight, one for each unit.
  kWeightKind = kTexCoordKind + 8,  // Four.
  // The front material's diffuse and specular colours, while a program lights from each vertex's material; its
  // ambient colour shares the secondary colour's registers.
  kFrontDiffuseKind = kWeightKind + 4,
  kFrontSpecularKind,
  kKinds,
  kNoKind = kKinds,
};

// Every kind's packet from the values, at most; the secondary colour's registers may hold a material colour of four.
constexpr size_t kValueWords = 5 + 5 + 4 + 2 + 2 + 5 + 4 + 8 * 5 + 4 * 2 + 2 * 5;

constexpr uint32_t PacketLength(uint32_t header) {
  using namespace CommandPacketHeader;
  switch (Kind::Get(header)) {
    case PacketKind::kRegisterPair: return 3;
    case PacketKind::kFiller: return 1;
    default: return CountLessOne::Get(header) + 2;
  }
}

constexpr uint32_t RegisterOf(uint32_t header) {
  using namespace CommandPacketHeader;
  return Kind::Get(header) == PacketKind::kRegisters ? FirstRegister::Get(header) : 0;
}

constexpr bool IsPosition(uint32_t header) {
  const uint32_t reg = RegisterOf(header);
  return reg == kPosition2.index || reg == kPosition3.index || reg == kPosition4.index;
}

// `fog` is the register that the entries give the fog coordinate to, which depends on the vertex stage.
constexpr uint32_t KindOf(uint32_t header, uint32_t fog) {
  const uint32_t reg = RegisterOf(header);
  if (reg == kColor.index || reg == kPackedColor.index) return kColorKind;
  if (reg == kSecondaryColor.index || reg == kPackedSecondaryColor.index) return kSecondaryKind;
  if (reg == kNormal.index) return kNormalKind;
  if (reg == fog) return kFogKind;
  if (reg == kEdgeFlag.index) return kEdgeKind;
  if (reg == kStreamPosition.index) return kStreamPositionKind;
  if (reg == kStreamNormal.index) return kStreamNormalKind;
  if (reg >= TexCoord(0).index && reg < TexCoord(kTexCoordUnits).index && (reg - TexCoord(0).index) % 4 == 0) {
    return kTexCoordKind + (reg - TexCoord(0).index) / 4;
  }
  if (reg >= Weight(0).index && reg < Weight(kWeightRegisters).index) return kWeightKind + reg - Weight(0).index;
  using g3::material_input::kColorWords;
  if (reg == g3::material_input::kFirst + 2 * kColorWords) return kFrontDiffuseKind;
  if (reg == g3::material_input::kFirst + 3 * kColorWords) return kFrontSpecularKind;
  return kNoKind;
}

// The last packet of each kind at some point of the primitive; null where none was written since it opened.
struct InForce {
  std::array<const uint32_t*, kKinds> packets{};
};

// What the walk makes of a register packet's first register: a value kind, a position, one of the two registers the
// fog coordinate may go to (which one the entries use depends on the vertex stage), or nothing it looks at.
enum RegisterClass : uint8_t {
  kFogCandidate = kNoKind + 1,
  kPositionClass,
};

constexpr size_t kRegisterSpan = CommandPacketHeader::FirstRegister::kMax + 1;

constexpr std::array<uint8_t, kRegisterSpan> kRegisterClasses = [] {
  std::array<uint8_t, kRegisterSpan> classes{};
  for (uint32_t reg = 0; reg < kRegisterSpan; ++reg) {
    const uint32_t header = CommandPacketHeader::FirstRegister::Encode(reg);
    classes[reg] = static_cast<uint8_t>(KindOf(header, kRegisterSpan));
    if (IsPosition(header)) classes[reg] = kPositionClass;
  }
  classes[kFogCoord.index] = kFogCandidate;
  classes[kPackedFogCoord.index] = kFogCandidate;
  return classes;
}();

// `KindOf` for the walk, or `kPositionClass`, from one look in the table.
uint32_t ClassOf(uint32_t header, uint32_t fog) {
  using namespace CommandPacketHeader;
  if (Kind::Get(header) != PacketKind::kRegisters) return kNoKind;
  const uint32_t reg = FirstRegister::Get(header);
  const uint32_t found = kRegisterClasses[reg];
  if (found != kFogCandidate) return found;
  return reg == fog ? kFogKind : KindOf(header, kRegisterSpan);
}

struct VertexStart {
  uint32_t* start = nullptr;
  InForce values;
};

// What the walk over an open primitive finds.
struct Vertices {
  size_t complete = 0;
  std::array<VertexStart, 4> ring{};  // Vertex k starts at ring[k % 4]; the partial vertex is number `complete`.
  std::span<const uint32_t> first;    // The packets of the first vertex.
  uint32_t kinds = 0;                 // The kinds that the primitive sets.

  const VertexStart& Start(size_t vertex) const { return ring[vertex % ring.size()]; }
};

// The packets of the vertex that the walk completed last, by their place from its start, while they are few.
struct VertexLayout {
  static constexpr size_t kMostPackets = 8;
  struct Packet {
    uint32_t offset = 0;
    uint32_t header = 0;
    uint32_t kind = kNoKind;
  };
  std::array<Packet, kMostPackets> packets{};
  size_t count = 0;
  uint32_t words = 0;
  bool fits = true;  // false once the vertex had more packets than the layout holds

  void Restart() { count = 0, words = 0, fits = true; }
  void Add(uint32_t header, uint32_t kind, uint32_t length) {
    if (count == packets.size()) {
      fits = false;
    } else if (fits) {
      packets[count++] = {words, header, kind};
    }
    words += length;
  }
  // Whether the words at `at` hold a vertex whose packets have this layout's headers at this layout's places: it
  // then reads as this one does, packet for packet.
  bool Repeats(const uint32_t* at, const uint32_t* end) const {
    if (!fits || static_cast<size_t>(end - at) < words) return false;
    for (size_t i = 0; i < count; ++i) {
      if (at[packets[i].offset] != packets[i].header) return false;
    }
    return true;
  }
};

// Each vertex start keeps the packets in force there of the kinds seen so far, the only ones that can be other than
// null; copying no more than those keeps the walk to a few stores a vertex. A vertex laid out as the one before it
// is taken whole, by its headers alone, as the packet-by-packet walk would read it.
Vertices Walk(uint32_t* from, const uint32_t* end, uint32_t fog) {
  Vertices found;
  InForce values;
  VertexLayout layout;
  found.ring[0].start = from;
  const auto complete = [&](uint32_t* next) {
    VertexStart& start = found.ring[++found.complete % found.ring.size()];
    start.start = next;
    for (uint32_t kinds = found.kinds; kinds != 0; kinds &= kinds - 1) {
      const auto seen = static_cast<uint32_t>(std::countr_zero(kinds));
      start.values.packets[seen] = values.packets[seen];
    }
  };
  for (uint32_t* at = from; at < end;) {
    const uint32_t header = *at;
    const uint32_t kind = ClassOf(header, fog);
    const uint32_t length = PacketLength(header);
    layout.Add(header, kind, length);
    at += length;
    if (kind < kKinds) {
      values.packets[kind] = at - length;
      found.kinds |= 1u << kind;
      continue;
    }
    if (kind != kPositionClass || at > end) continue;
    if (found.complete == 0) found.first = {found.ring[0].start, at};
    complete(at);
    while (layout.Repeats(at, end)) {
      for (size_t i = 0; i < layout.count; ++i) {
        const VertexLayout::Packet& packet = layout.packets[i];
        if (packet.kind < kKinds) values.packets[packet.kind] = at + packet.offset;
      }
      at += layout.words;
      complete(at);
    }
    layout.Restart();
  }
  return found;
}

// How each mode goes on in the next stream: the vertices it carries, those it takes out of the full stream, and
// whether it needs its first vertex again.
struct Carry {
  size_t keep = 0;
  size_t cut = 0;
  bool first = false;
  GLenum reopenAs = GL_POINTS;
};

// A fan or a polygon goes on from its first and its last vertex, so that no triangle of the full stream is drawn again.
Carry CarryOf(GLenum mode, size_t n) {
  const size_t odd = n % 2;
  switch (mode) {
    case GL_LINES: return {odd, odd, false, mode};
    case GL_LINE_LOOP: return {1, 0, true, GL_LINE_STRIP};
    case GL_LINE_STRIP: return {1, 0, false, mode};
    case GL_TRIANGLES: return {n % 3, n % 3, false, mode};
    case GL_TRIANGLE_STRIP: return {2 + odd, odd, false, mode};
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: return {1, 0, true, mode};
    case GL_QUADS: return {n % 4, n % 4, false, mode};
    case GL_QUAD_STRIP: return {2 + odd, odd, false, mode};
    default: return {0, 0, false, GL_POINTS};
  }
}

Vec3 Rgb(const Color& c) { return {c[0], c[1], c[2]}; }

// The packet of one kind from the values that were in force when the primitive opened.
void PutValue(PacketWriter& out, uint32_t kind, const CurrentAttributes& values, Register fog) {
  switch (kind) {
    case kColorKind: return out.Write(kColor, values.color);
    case kSecondaryKind: return out.Write(kSecondaryColor, Rgb(values.secondaryColor));
    case kNormalKind: return out.Write(kNormal, values.normals[0]);
    case kFogKind: return out.Write(fog, std::fabs(values.fogCoord));
    case kEdgeKind: return out.Write(kEdgeFlag, uint32_t{values.edgeFlag != 0});
    case kStreamPositionKind: return out.Write(kStreamPosition, values.streamPositions[1]);
    case kStreamNormalKind: return out.Write(kStreamNormal, values.normals[1]);
    // Only a program that lights from the vertices reads these, and its primitive sets them before any vertex.
    case kFrontDiffuseKind:
    case kFrontSpecularKind: return;
    default: break;
  }
  if (kind >= kWeightKind) return out.Write(Weight(kind - kWeightKind), values.weights[kind - kWeightKind]);
  out.Write(TexCoord(kind - kTexCoordKind), values.texCoords[kind - kTexCoordKind]);
}

// The packets of every kind in `kinds` as they stood at a vertex: its own packet where the primitive wrote one
// before it, else the value from when the primitive opened.
uint32_t* PutInForce(uint32_t* at, uint32_t kinds, const InForce& values, const CurrentAttributes& opening,
                     Register fog) {
  PacketWriter out(at);
  for (; kinds != 0; kinds &= kinds - 1) {
    const auto kind = static_cast<uint32_t>(std::countr_zero(kinds));
    if (const uint32_t* packet = values.packets[kind]) {
      out.PutWords({packet, PacketLength(*packet)});
    } else {
      PutValue(out, kind, opening, fog);
    }
  }
  return out.Position();
}

void Submit(GlContext& ctx) {
  ctx.validation->BeginMode = BeginState::kOutside;
  KifFlushCommandBuffer(ctx);
}

void Reopen(GlContext& ctx, GLenum mode) {
  G3OpenPrimitive(ctx, mode);
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

// No room for the words to carry: the primitive ends where it stands, and what follows until glEnd draws nothing.
void EndUncarried(GlContext& ctx) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndWhole);
  Submit(ctx);
  immediate.openPrimitive = nullptr;
  immediate.loopFirstVertexSaved = false;
  Hw(ctx).savedFirstVertex = {};
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  IcdSetGlError(GL_OUT_OF_MEMORY);
}

// The open primitive, its type packet included, moves into the fresh stream as it stands.
void MoveWhole(GlContext& ctx, uint32_t* header) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  const auto words = static_cast<size_t>(write - header);
  if (!immediate.carry.Reserve(words)) return EndUncarried(ctx);
  std::copy(header, write, immediate.carry.data());
  write = header;
  Submit(ctx);
  immediate.openPrimitive = write + 1;
  StreamWriter(ctx).PutWords({immediate.carry.data(), words});
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

// The first vertex keeps every value that it was drawn with, whatever the vertices after it set; once it was written
// again at the start of a stream it carries them itself.
bool SaveFirstVertex(G3ImmediateState& immediate, HwLayerState& hw, const Vertices& vertices, bool resent,
                     Register fog) {
  const size_t words = vertices.first.size() + (resent ? 0 : kValueWords);
  if (!immediate.firstVertex.Reserve(words)) return false;
  uint32_t* at = immediate.firstVertex.data();
  if (!resent) at = PutInForce(at, (1u << kKinds) - 1, {}, *immediate.opening, fog);
  at = std::copy(vertices.first.begin(), vertices.first.end(), at);
  hw.savedFirstVertex = {immediate.firstVertex.data(), at};
  immediate.loopFirstVertexSaved = true;
  return true;
}

float FloatAt(const uint32_t* packet, uint32_t word) { return std::bit_cast<float>(packet[1 + word]); }

uint32_t DataWords(uint32_t header) { return CommandPacketHeader::CountLessOne::Get(header) + 1; }

Vec4 VectorOf(const uint32_t* packet, const Vec4& absent) {
  Vec4 v = absent;
  for (uint32_t i = 0; i < std::min<uint32_t>(DataWords(*packet), 4); ++i) v[i] = FloatAt(packet, i);
  return v;
}

Color UnpackColor(uint32_t word) {
  Color c;
  for (uint32_t channel = 0; channel < 4; ++channel) c[channel] = PackedChannel(word, channel);
  return c;
}

// The value that one packet of a kind gives the vertices after it.
void TakeValue(CurrentAttributes& values, uint32_t kind, const uint32_t* packet) {
  const uint32_t reg = RegisterOf(*packet);
  const Vec4 v = VectorOf(packet, {0, 0, 0, 1});
  switch (kind) {
    case kColorKind: values.color = reg == kPackedColor.index ? UnpackColor(packet[1]) : v; return;
    case kSecondaryKind:
      values.secondaryColor = reg == kPackedSecondaryColor.index ? UnpackColor(packet[1]) : Color{v[0], v[1], v[2], 1};
      return;
    case kNormalKind: values.normals[0] = {v[0], v[1], v[2]}; return;
    case kFogKind: values.fogCoord = v[0]; return;
    case kEdgeKind: values.edgeFlag = packet[1] != 0 ? EDGE_FLAG_BIT : 0; return;
    case kStreamPositionKind: values.streamPositions[1] = v; return;
    case kStreamNormalKind: values.normals[1] = {v[0], v[1], v[2]}; return;
    case kFrontDiffuseKind:
    case kFrontSpecularKind: return;
    default: break;
  }
  if (kind >= kWeightKind) {
    values.weights[kind - kWeightKind] = v[0];
  } else {
    values.texCoords[kind - kTexCoordKind] = v;
  }
}

void MakeCurrent(GlContext& ctx, const CurrentAttributes& values) {
  *ctx.current = values;
  ctx.vertexProcs->ColorProc(ctx);
  ctx.vertexProcs->SecondaryColorProc(ctx);
}

// The front material colour that a packet gives the vertices after it, while they carry their own; none for others.
GLenum FrontMaterialOf(uint32_t kind) {
  switch (kind) {
    case kSecondaryKind: return GL_AMBIENT;
    case kFrontDiffuseKind: return GL_DIFFUSE;
    case kFrontSpecularKind: return GL_SPECULAR;
    default: return GL_NONE;
  }
}

// Gives the processor's pipeline, which has the primitive open, each vertex of the words with the values that were
// in force at it; `values` goes on from one call to the next. With `materials`, the vertices carry their front
// material, which the pipeline is given as it changes.
void ReplayVertices(GlContext& ctx, std::span<const uint32_t> words, CurrentAttributes& values, uint32_t fog,
                    bool materials) {
  for (const uint32_t* at = words.data(); at < words.data() + words.size(); at += PacketLength(*at)) {
    const uint32_t kind = IsPosition(*at) ? kNoKind : KindOf(*at, fog);
    if (materials && FrontMaterialOf(kind) != GL_NONE) {
      const Vec4 color = VectorOf(at, {0, 0, 0, 1});
      ctx.immediate->glMaterialfv(GL_FRONT, FrontMaterialOf(kind), color.data());
      continue;
    }
    if (IsPosition(*at)) {
      const uint32_t reg = RegisterOf(*at);
      Vec4 position = VectorOf(at, {0, 0, 0, 1});
      if (reg == kPosition2.index) position[kZ] = 0;
      MakeCurrent(ctx, values);
      ctx.immediate->glVertex4fv(position.data());
    } else if (kind != kNoKind) {
      TakeValue(values, kind, at);
    }
  }
}

bool OutlineShows(const GlContext& ctx) {
  const auto [front, back] = ctx.polygon->mode;
  return front == GL_LINE || back == GL_LINE;
}

// The vertices of each independent primitive of a mode; 0 for the modes whose primitives share vertices.
uint32_t IndependentSize(GLenum mode) {
  switch (mode) {
    case GL_POINTS: return 1;
    case GL_LINES: return 2;
    case GL_TRIANGLES: return 3;
    case GL_QUADS: return 4;
    default: return 0;
  }
}

}  // namespace

bool G3SplitsImmediatePrimitive(const GlContext& ctx) {
  const G3ImmediateState& immediate = *G3(ctx).immediate;
  const uint32_t size = IndependentSize(immediate.mode);
  if (immediate.openPrimitive == nullptr || size == 0) return false;
  // A piece of a primitive that a full stream carried on starts on whole primitives too.
  return Walk(immediate.openPrimitive + 1, ctx.cursor->CommandWritePointer, G3FogCoordRegister(ctx).index).complete %
             size ==
         0;
}

bool G3SplitImmediatePrimitive(GlContext& ctx, void (*between)(GlContext&)) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (!G3SplitsImmediatePrimitive(ctx)) return false;
  G3SyncCurrentAttributes(ctx);
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndWhole);
  immediate.openPrimitive = nullptr;
  // A flush in between finds no primitive open.
  ctx.validation->BeginMode = BeginState::kOutside;
  between(ctx);
  if (ctx.cursor->FreeDwords() < PacketWords(1)) KifFlushCommandBuffer(ctx);
  *immediate.opening = *ctx.current;
  Reopen(ctx, immediate.mode);
  return true;
}

bool G3RestartImmediatePrimitive(GlContext& ctx, void (*between)(GlContext&), void (*opening)(GlContext&)) {
  G3ImmediateState& immediate = *G3(ctx).immediate;
  if (immediate.openPrimitive == nullptr || ctx.path->SoftwareTransformActive) return false;
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  uint32_t* const header = immediate.openPrimitive - 1;
  const auto words = static_cast<size_t>(write - header);
  if (!immediate.carry.Reserve(words)) return false;
  // The packets that the current values are read back from are about to move.
  G3SyncCurrentAttributes(ctx);
  std::copy(header, write, immediate.carry.data());
  write = header;
  immediate.openPrimitive = nullptr;
  // A flush in between finds no primitive open.
  ctx.validation->BeginMode = BeginState::kOutside;
  between(ctx);
  constexpr size_t kOpeningWords = 64;
  if (ctx.cursor->FreeDwords() < words + kOpeningWords) KifFlushCommandBuffer(ctx);
  // The type packet, what `opening` writes inside the primitive, and the rest as it was.
  constexpr size_t kTypeWords = PacketWords(1);
  immediate.openPrimitive = ctx.cursor->CommandWritePointer + 1;
  StreamWriter(ctx).PutWords({immediate.carry.data(), kTypeWords});
  opening(ctx);
  StreamWriter(ctx).PutWords({immediate.carry.data() + kTypeWords, words - kTypeWords});
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
  return true;
}

bool G3MoveImmediatePrimitiveToSoftware(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3ImmediateState& immediate = *state.immediate;
  if (immediate.openPrimitive == nullptr || ctx.path->SoftwareTransformActive) return false;
  G3SyncCurrentAttributes(ctx);
  const CurrentAttributes latest = *ctx.current;
  const uint32_t fog = G3FogCoordRegister(ctx).index;

  // The stream's part of the primitive is taken back: the pipeline draws it from its vertices.
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  uint32_t* const header = immediate.openPrimitive - 1;
  const auto words = static_cast<size_t>(write - (immediate.openPrimitive + 1));
  const std::span<const uint32_t> loopStart = state.savedFirstVertex;
  const bool loopGoesOn = immediate.mode == GL_LINE_LOOP && immediate.loopFirstVertexSaved && !loopStart.empty();
  if (!immediate.carry.Reserve(words + loopStart.size())) return false;
  uint32_t* const kept = immediate.carry.data();
  std::copy(immediate.openPrimitive + 1, write, std::copy(loopStart.begin(), loopStart.end(), kept));
  write = header;
  immediate.openPrimitive = nullptr;
  immediate.loopFirstVertexSaved = immediate.firstVertexResent = false;
  state.savedFirstVertex = {};
  ctx.validation->BeginMode = BeginState::kOutside;

  // The pipeline's next glBegin offers the primitive after this one to the card again.
  SwReopenPrimitive(ctx, immediate.mode);

  CurrentAttributes values = *immediate.opening;
  if (loopGoesOn) {
    // The loop's first vertex, drawn in an earlier stream, is there only to close it.
    ctx.vertexBuffer->passFlags |= kBatchContinued;
    CurrentAttributes first = *immediate.opening;
    ReplayVertices(ctx, {kept, loopStart.size()}, first, fog, false);
  }
  ReplayVertices(ctx, {kept + loopStart.size(), words}, values, fog, immediate.vertexMaterials);
  MakeCurrent(ctx, latest);
  G3EndVertexMaterials(ctx);
  return true;
}

void G3WrapImmediatePrimitive(GlContext& ctx) {
  G3ContextState& state = G3(ctx);
  G3ImmediateState& immediate = *state.immediate;
  if (immediate.openPrimitive == nullptr) return KifFlushCommandBuffer(ctx);
  // The packets that the current values are read back from are about to move or be overwritten.
  G3SyncCurrentAttributes(ctx);

  uint32_t*& write = ctx.cursor->CommandWritePointer;
  uint32_t* const header = immediate.openPrimitive - 1;
  if (static_cast<size_t>(write - header) <= kMoveWholeWords) return MoveWhole(ctx, header);

  const GLenum mode = immediate.mode;
  // Carried on, an outlined polygon would show an edge that closes each piece, and a stipple would start again at
  // the piece after the cut: the processor draws it whole, from this stream's part on.
  if (mode == GL_POLYGON && OutlineShows(ctx) && G3MoveImmediatePrimitiveToSoftware(ctx)) return;
  const Register fog = G3FogCoordRegister(ctx);
  const Vertices vertices = mode == GL_POINTS ? Vertices{} : Walk(immediate.openPrimitive + 1, write, fog.index);
  const size_t n = vertices.complete;
  const Carry carry = CarryOf(mode, n);
  if (mode != GL_POINTS && carry.keep >= n) return MoveWhole(ctx, header);

  if (carry.first && !immediate.loopFirstVertexSaved && !vertices.first.empty()) {
    if (!SaveFirstVertex(immediate, state, vertices, immediate.firstVertexResent, fog)) return EndUncarried(ctx);
    if (mode == GL_LINE_LOOP) *immediate.openPrimitive = g3::kPrimitiveCodes[GL_LINE_STRIP];
  }

  immediate.continued = true;
  if (carry.keep == 0) {
    StreamWriter(ctx).Write(kPrimitiveEnd, kEndWhole);
    Submit(ctx);
    return Reopen(ctx, carry.reopenAs);
  }

  const VertexStart& from = vertices.Start(n - carry.keep);
  const auto carriedWords = static_cast<size_t>(write - from.start);
  if (!immediate.carry.Reserve(carriedWords + kValueWords)) return EndUncarried(ctx);
  uint32_t* end = PutInForce(immediate.carry.data(), vertices.kinds, from.values, *immediate.opening, fog);
  end = std::copy(from.start, write, end);
  if (carry.cut > 0) write = vertices.Start(n - carry.cut).start;
  StreamWriter(ctx).Write(kPrimitiveEnd, kEndCarried);
  Submit(ctx);
  Reopen(ctx, carry.reopenAs);
  if (carry.reopenAs == GL_TRIANGLE_FAN || carry.reopenAs == GL_POLYGON) {
    HwEmitSavedFirstVertex(ctx);
    immediate.loopFirstVertexSaved = false;
    immediate.firstVertexResent = true;
  }
  StreamWriter(ctx).PutWords({immediate.carry.data(), end});
}

}  // namespace zrv::gl
