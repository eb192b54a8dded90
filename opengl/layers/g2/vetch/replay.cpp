// Replay: matched ranges of a recording go to the engine as call packets, groups outside the view volume are skipped,
// a call that does not match either finds its place again further on or ends the replay, and the break hands an open
// primitive over to the layer's own entries in the command buffer.
#include <algorithm>
#include <array>
#include <span>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/immediate.h"
#include "opengl/layers/g2/draw/vertex_format.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/vetch/recording_words.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/services/dispatch.h"
#include "opengl/state/face_materials.h"
#include "opengl/state/list_state.h"
#include "opengl/state/validation_state.h"

namespace zrv::gl {
namespace {

using namespace g2;
using namespace g2::recording;

// Keeps two views of a recording in step: the compare words that calls are matched against, and
// the copied packets that are sent. The pointers table maps a compare position to its place in the
// copy, and the words from copyIssued to copyWrite are matched but not yet sent. VetchIssuePending
// and VetchCullGroup dispose of that stretch, with VetchIssueRange writing the call packet. The
// miss handlers return 0 when the call found its place in the recording and 1 otherwise.
// G2VetchBreakStream flushes and moves an open primitive into the command buffer. Held attributes
// are settled first, while their recording is still current.
constexpr uint32_t kIssueWords = 13;

// The first two bound the search for a like primitive in ResumeInPrimitive, the third the search
// for a draw or a begin. All count compare words, not packet words.
constexpr uint32_t kShortSearchWords = 32;
constexpr uint32_t kLongSearchWords = 0x20000;
constexpr uint32_t kDrawSearchWords = 2500;
// An open primitive of up to this many recorded words is copied whole at a break; a longer one is
// split.
constexpr uint32_t kShortPrimitiveWords = 256;

// While a recording is being filled its length is the cursor; compareUsed holds for the others.
uint32_t WrittenWords(const VetchContextState& vetch, const VetchRecording& recording) {
  const bool filling = &recording == vetch.currentRecording && vetch.state == VetchState::kRecord;
  return filling ? vetch.compareCursor : recording.compareUsed;
}

// At a group marker the pointers entry is an index into the groups, not a copy position, so the
// group's end in the copy is used instead. The length check comes first, because a word past the
// written part must not be taken for a marker.
uint32_t CopyAtIn(const VetchContextState& vetch, const VetchRecording& recording, uint32_t position) {
  if (position < WrittenWords(vetch, recording) && recording.compare[position] == kVetchMarkerGroup) {
    return recording.groups[recording.pointers[position]].copyEnd;
  }
  return recording.pointers[position];
}

uint32_t CopyAt(const VetchContextState& vetch, uint32_t position) {
  return CopyAtIn(vetch, vetch.Current(), position);
}

// An empty or reversed range issues nothing; the test also keeps the unsigned difference from
// wrapping.
void IssueThrough(GlContext& ctx, uint32_t from, uint32_t to) {
  if (to > from) VetchIssueRange(ctx, from, to - from);
}

// Both limits are exclusive. VetchHandleMiss tests before it counts, so starting from zero it
// still handles the 65th miss, and the 66th finds 65 > 64 and ends the replay.
bool OverLimits(const VetchContextState& vetch) {
  return vetch.missCount > kMaxMisses || vetch.skippedWords > kMaxSkippedWords;
}

// A group marker whose group stands for the word.
bool IsGroupFor(const VetchRecording& recording, uint32_t position, uint32_t word) {
  return position < recording.compareUsed && recording.compare[position] == kVetchMarkerGroup &&
         recording.groups[recording.pointers[position]].word == word;
}

// The header counts its data words less one, so a field of 2 means three data words and a packet
// of four words, header included.
uint32_t PacketLength(uint32_t header) { return CommandPacketHeader::CountLessOne::Get(header) + 2; }

bool IsRegisters(uint32_t header, Register reg) {
  using namespace CommandPacketHeader;
  return Kind::Get(header) == PacketKind::kRegisters && FirstRegister::Get(header) == reg.index;
}

// A position packet in any of its three forms is what completes a vertex.
bool IsPosition(uint32_t header) {
  return IsRegisters(header, kPosition) || IsRegisters(header, kPosition2) || IsRegisters(header, kPosition4);
}

// The attribute packets in force at a vertex of the recorded part; null for the value the primitive opened with.
struct InForce {
  const uint32_t* color = nullptr;
  const uint32_t* normal = nullptr;
  const uint32_t* texCoord = nullptr;

  // A packet of any other kind leaves all three as they were. Both colour forms share one slot,
  // since the later one replaces the earlier.
  void Take(const uint32_t* packet) {
    if (IsRegisters(*packet, kColor) || IsRegisters(*packet, kPackedColor)) color = packet;
    if (IsRegisters(*packet, kNormal)) normal = packet;
    if (IsRegisters(*packet, kTexCoord0)) texCoord = packet;
  }
};

// A vertex starts right after the position packet of the one before. The attributes are those in
// force at that point, before the vertex's own packets are applied.
struct VertexStart {
  const uint32_t* start = nullptr;
  InForce attributes;
};

// Four starts are enough, because a split carries at most the last three vertices, and the fourth
// entry is the start of the vertex not yet finished. The first vertex is kept apart, as the ring
// overwrites it at the fourth.
struct RecordedVertices {
  uint32_t count = 0;
  std::array<VertexStart, 4> ring{};  // Vertex k starts at ring[k % 4].
  VertexStart first;
  const uint32_t* firstEnd = nullptr;

  const VertexStart& Start(uint32_t vertex) const { return ring[vertex % ring.size()]; }
};

// Steps packet by packet and counts a vertex at each position packet that lies wholly before the
// end. After five vertices, ring[1] holds the start of the unfinished sixth, and ring[2], ring[3]
// and ring[0] hold those of vertices 2, 3 and 4, counted from zero.
RecordedVertices Walk(const uint32_t* from, const uint32_t* end) {
  RecordedVertices found;
  InForce attributes;
  found.ring[0] = {from, attributes};
  for (const uint32_t* at = from; at < end;) {
    const uint32_t length = PacketLength(*at);
    attributes.Take(at);
    const bool position = IsPosition(*at);
    at += length;
    if (!position || at > end) continue;
    // Has to precede the next line, which will in time reuse ring[0].
    if (found.count == 0) found.first = found.ring[0], found.firstEnd = at;
    found.ring[++found.count % found.ring.size()] = {at, attributes};
  }
  return found;
}

// Where the recorded part stops being drawn: at its very end, before the carried vertices, or
// before the last vertex alone.
enum class Cut { kNone, kCarried, kLastVertex };
// How many of the last vertices are sent again, and as what kind of primitive the rest goes on.
struct Carry {
  uint32_t vertices = 0;
  Cut cut = Cut::kNone;
  bool first = false;  // The primitive's first vertex goes ahead of the carried ones, or closes the loop at glEnd.
  GLenum reopenAs = GL_POINTS;
};

// A fan or a polygon carries its first and its last vertex, so that no triangle is drawn twice.
Carry CarryOf(GLenum mode, uint32_t count) {
  const bool odd = count % 2 != 0;
  switch (mode) {
    // Separate primitives carry only the incomplete remainder and cut it from the recorded part:
    // of seven line vertices six are drawn from the recording and one is carried.
    case GL_LINES: return {count % 2, Cut::kCarried, false, GL_LINES};
    case GL_LINE_LOOP: return {1, Cut::kNone, true, GL_LINE_STRIP};
    case GL_LINE_STRIP: return {1, Cut::kNone, false, GL_LINE_STRIP};
    case GL_TRIANGLES: return {count % 3, Cut::kCarried, false, GL_TRIANGLES};
    case GL_TRIANGLE_STRIP:
    // The new strip has to start at an even vertex, or the winding of its triangles would flip and
    // quads would pair up wrongly. With six vertices, 4 and 5 are carried. With seven, the
    // recording draws 0 to 5 and vertices 4, 5 and 6 are carried, so the triangle 4-5-6 is drawn
    // once, by the new strip.
    case GL_QUAD_STRIP: return {odd ? 3u : 2u, odd ? Cut::kLastVertex : Cut::kNone, false, mode};
    case GL_TRIANGLE_FAN:
    case GL_POLYGON: return {1, Cut::kNone, true, mode};
    case GL_QUADS: return {count % 4, Cut::kCarried, false, GL_QUADS};
    default: return {0, Cut::kNone, false, GL_POINTS};
  }
}

// A null packet means the attribute was not set since the begin, so the primitive's opening value
// is written instead.
void PutInForce(PacketWriter& out, const uint32_t* packet, std::span<const uint32_t> opening) {
  out.PutWords(packet != nullptr ? std::span(packet, PacketLength(*packet)) : opening);
}

// The attribute packets in force at a vertex, before it is drawn again.
void PutAttributes(PacketWriter& out, const ImmediatePrimitive& primitive, const InForce& attributes) {
  std::array<uint32_t, kAttributePacketWords> opening{};
  G2WriteAttributePackets(opening.data(), primitive.color, primitive.normal, primitive.texCoord);
  const std::span<const uint32_t> all(opening);
  // The slices follow the order in which the opening packets are laid out: five words of colour,
  // four of normal, and the texture coordinate from word nine on.
  PutInForce(out, attributes.color, all.first(5));
  PutInForce(out, attributes.normal, all.subspan(5, 4));
  PutInForce(out, attributes.texCoord, all.subspan(9));
}

// Sends the current material values for the parameters marked as pending and clears the marks. A
// slot holds the face given in the call, or 0 for none, and its index has to agree with the order
// of kNames. GL_FRONT_AND_BACK matches neither exclusion and so goes to both faces.
void ResendMaterials(GlContext& ctx, VetchContextState& vetch) {
  constexpr std::array<GLenum, 5> kNames = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS};
  for (size_t slot = 0; slot < kNames.size(); ++slot) {
    const GLenum face = std::exchange(vetch.pendingMaterialFaces[slot], 0u);
    if (face == 0) continue;
    for (Face each : {kFrontFace, kBackFace}) {
      if ((each == kFrontFace && face == GL_BACK) || (each == kBackFace && face == GL_FRONT)) continue;
      const MaterialRecord& material = ctx.faceMaterials->materials[each];
      const FaceMaterialRegisters& registers = kMaterialRegisters[each];
      const auto rgb = [](const Color& color) { return std::array<float, 3>{color[0], color[1], color[2]}; };
      PacketWriter out = ReservePackets(ctx, 5);
      switch (kNames[slot]) {
        case GL_AMBIENT: out.Write(registers.ambient, rgb(material.ambient)); break;
        case GL_DIFFUSE: out.Write(registers.diffuse, material.diffuse); break;
        case GL_SPECULAR: out.Write(registers.specular, rgb(material.specular)); break;
        case GL_EMISSION: out.Write(registers.emission, rgb(material.emission)); break;
        default: out.Write(registers.shininess, material.shininess); break;
      }
    }
  }
}

// Past a recording's end marker into the next recording, issuing or culling what lies before. False: there is none.
bool CrossIntoNextRecording(GlContext& ctx, VetchContextState& vetch) {
  VetchRecording& recording = vetch.Current();
  // The word after the end marker may be a group marker for the recording's last group.
  // VetchCullGroup reads the group at the cursor less one, so the cursor is moved just past that
  // marker first.
  const uint32_t after = vetch.compareCursor + 1;
  if (IsGroupFor(recording, after, kVetchMarkerNextRecording)) {
    vetch.compareCursor = after + 1;
    VetchCullGroup(ctx);
  } else {
    VetchIssuePending(ctx);
  }
  // Only now may the current recording change: the ranges above are addressed within the old one.
  if (!VetchNextRecording(ctx)) return false;
  VetchRecording& next = vetch.Current();
  vetch.groupStartClean = true;
  // A primitive left open across the boundary has its begin repeated in the next recording, so the
  // pointer moves to the data word there. Otherwise it would go on pointing into the old copy.
  if (G2(ctx).openPrimitive != nullptr && next.carriedBegin != kVetchNoPosition) {
    G2(ctx).openPrimitive = next.CopyWord(next.carriedBegin + 1);
  }
  return true;
}

// Where the copy holds a begin packet whose data word opens a streamed primitive.
bool IsBeginAt(const VetchContextState& vetch, const VetchRecording& recording, uint32_t position, uint32_t* dataWord) {
  if (!IsVetchBeginWord(recording.compare[position])) return false;
  const uint32_t at = CopyAtIn(vetch, recording, position);
  // With a prefix the begin packet comes after the no-op. For a copy position of 100 the data word
  // is at 113 with a prefix and at 101 without.
  const uint32_t prefix = IsVetchPrefixBegin(recording.compare[position]) ? kPrefixWords : 0;
  if (dataWord != nullptr) *dataWord = at + prefix + 1;
  return true;
}

// The begin of the primitive holding a position, searching back no further than the recording's start.
bool BeginBefore(const VetchContextState& vetch, const VetchRecording& recording, uint32_t position, uint32_t& found) {
  // Tests the given position itself first and then runs down to 0 without the unsigned index
  // wrapping.
  for (uint32_t at = position + 1; at-- > 0;) {
    if (recording.compare[at] == kVetchMarkerNextRecording) return false;
    if (IsBeginAt(vetch, recording, at, nullptr)) {
      found = at;
      return true;
    }
  }
  return false;
}

// A primitive ends at a plain end word, at the marker left where two primitives were merged, or at
// a group marker that stands for the end word.
bool IsPrimitiveEnd(const VetchRecording& recording, uint32_t position) {
  const uint32_t word = recording.compare[position];
  return word == kVetchEndWord || word == kVetchMarkerEnd || IsGroupFor(recording, position, kVetchEndWord);
}

// Step 7 of a miss inside a primitive: a recorded primitive further on whose calls so far are those of the current
// one, followed by the word that did not match here.
uint32_t ResumeInPrimitive(GlContext& ctx, VetchContextState& vetch, uint32_t word, uint32_t missed) {
  VetchRecording& recording = vetch.Current();
  uint32_t current = 0;
  if (!BeginBefore(vetch, recording, missed, current)) return 1;
  const uint32_t window =
      vetch.primitive.mode == GL_LINE_LOOP || vetch.primitive.mode == GL_QUADS ? kShortSearchWords : kLongSearchWords;
  const uint32_t last = std::min(recording.compareUsed, missed + 1 + window);
  // The number of compare words already matched in this primitive, its begin included. With the
  // begin at 10 and the miss at 14 this is 4; a hit at 30 then needs a begin at 26, and words 26
  // to 29 equal to words 10 to 13.
  const uint32_t calls = missed - current;
  bool passedEnd = false;
  for (uint32_t q = missed + 1; q < last; ++q) {
    const uint32_t at = recording.compare[q];
    if (at == kVetchMarkerNextRecording || at == kVetchMarkerInvalid) break;
    if (IsPrimitiveEnd(recording, q)) passedEnd = true;
    // Hits before the end of the current primitive are passed over, since they belong to the
    // primitive that just failed to match.
    if (!passedEnd || at != word || q < calls) continue;
    const uint32_t begin = q - calls;
    if (!IsBeginAt(vetch, recording, begin, nullptr)) continue;
    if (!std::equal(&recording.compare[begin], &recording.compare[q], &recording.compare[current])) continue;
    vetch.skippedWords = q - missed + 2;
    // What is pending is issued only up to the current primitive's begin. The cursor goes back
    // there first, because VetchIssueRange looks at the word before it to decide whether a merged
    // primitive needs closing.
    vetch.compareCursor = current;
    vetch.copyWrite = CopyAt(vetch, current);
    if (vetch.copyWrite > vetch.copyIssued) VetchIssueRange(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
    uint32_t dataWord = 0;
    IsBeginAt(vetch, recording, begin, &dataWord);
    // Issuing goes on from the begin that was found. Its calls so far equal those already made, so
    // the vertices given up to now are drawn from there.
    vetch.copyIssued = vetch.groupStart = CopyAt(vetch, begin);
    vetch.groupStartClean = true;
    vetch.lastIssuedCompare = begin;
    // Kept for a second miss in the same primitive: VetchHandleMiss recognises it by
    // lastMatchBegin, does not search again, and takes the cursor back to here.
    vetch.lastMatchResume = current;
    G2(ctx).openPrimitive = recording.CopyWord(dataWord);
    vetch.lastMatchBegin = G2(ctx).openPrimitive;
    vetch.compareCursor = q + 1;
    return 0;
  }
  return 1;
}

// Copies the recorded part of the open primitive into the command buffer, where it goes on.
void CopyOpenPrimitive(GlContext& ctx, const uint32_t* header, const uint32_t* end) {
  G2State& state = G2(ctx);
  const uint32_t words = static_cast<uint32_t>(end - header);
  PacketWriter out = ReservePackets(ctx, words + kPrefixWords + 2);
  // The room for the prefix is kept, with zeroed data words, so that the copy has the same layout
  // ahead of its begin as the recorded primitive.
  if (Vetch(ctx).primitive.prefixed) {
    out.Put(kPrefixHeader);
    std::fill_n(out.Skip(kPrefixWords - 1), kPrefixWords - 1, 0u);
  }
  uint32_t* copied = out.Skip(words);
  std::copy(header, end, copied);
  // Where replay had left the begin out, a no-op stands in its place. The copy opens a primitive
  // of its own, so the real header is put back.
  if (copied[0] == kNopHeader) copied[0] = RegistersHeader(kTclPrimitive, 1);
  // From here on the open primitive no longer lies in the recording, which is how a later break
  // tells that it has already been handed over.
  state.openPrimitive = copied + 1;
}

// The first vertex, with the attributes in force at it, kept for the end of a loop or the next part of a fan.
bool SaveFirstVertex(G2State& state, const RecordedVertices& vertices) {
  ImmediatePrimitive& primitive = state.immediate;
  const uint32_t vertexWords = static_cast<uint32_t>(vertices.firstEnd - vertices.first.start);
  const uint32_t words = vertexWords + kAttributePacketWords;
  // On failure nothing has been changed, and the caller ends the primitive.
  if (!primitive.firstVertex.Reserve(words)) return false;
  uint32_t* at = primitive.firstVertex.data();
  PacketWriter out(at);
  PutAttributes(out, primitive, vertices.first.attributes);
  out.PutWords(std::span(vertices.first.start, vertexWords));
  state.savedFirstVertex = {primitive.firstVertex.data(), words};
  primitive.firstVertexSaved = true;
  return true;
}

// A long primitive: the recorded part is drawn from the recording up to the split, and a new primitive begins in the
// command buffer with the vertices that the next element needs.
void CarryOpenPrimitive(GlContext& ctx, VetchContextState& vetch, const uint32_t* header, const uint32_t* end,
                        uint32_t primitiveStart) {
  G2State& state = G2(ctx);
  ImmediatePrimitive& primitive = state.immediate;
  VetchRecording& recording = vetch.Current();
  const uint32_t* const base = recording.CopyWord(0);
  // The begin takes two words, header and data, and the vertices follow.
  const RecordedVertices vertices = Walk(header + 2, end);
  const Carry carry = CarryOf(primitive.mode, vertices.count);
  // If every complete vertex would be carried, a split would draw nothing from the recording, so
  // the whole part is copied instead. Points carry none and are exempt, or an empty run of them
  // would be caught by 0 >= 0.
  if (primitive.mode != GL_POINTS && carry.vertices >= vertices.count) return CopyOpenPrimitive(ctx, header, end);

  if (carry.first && !primitive.firstVertexSaved && vertices.count > 0 && !SaveFirstVertex(state, vertices)) {
    // Without the memory to carry it, the primitive ends here.
    IssueThrough(ctx, primitiveStart, static_cast<uint32_t>(end - base));
    StreamWriter(ctx).Write(kPrimitiveEnd, 0u);
    state.openPrimitive = nullptr;
    IcdSetGlError(GL_OUT_OF_MEMORY);
    return;
  }
  const VertexStart* from = carry.vertices > 0 ? &vertices.Start(vertices.count - carry.vertices) : nullptr;
  const uint32_t* cut = carry.cut == Cut::kCarried && from != nullptr ? from->start
                        : carry.cut == Cut::kLastVertex               ? vertices.Start(vertices.count - 1).start
                                                                      : end;
  // The recorded begin stays as it is: the part up to the split is opened here, as a strip where a loop was.
  const uint32_t headerAt = static_cast<uint32_t>(header - base);
  // What precedes the primitive ends as a range ending at its begin would, closing a primitive merged into it.
  const uint32_t cursor = std::exchange(vetch.compareCursor, vetch.primitive.beginCompare);
  if (headerAt > vetch.copyIssued) VetchIssueRange(ctx, vetch.copyIssued, headerAt - vetch.copyIssued);
  // The cursor stands inside the open primitive, so the vertex range below adds no begin or end of
  // its own; both are written out here.
  vetch.compareCursor = vetch.lastIssuedCompare = cursor;
  ReservePackets(ctx, 2).Write(kTclPrimitive,
                               primitive.mode == GL_LINE_LOOP ? G2PrimitiveBeginWord(ctx, GL_LINE_STRIP) : header[1]);
  const uint32_t verticesAt = headerAt + 2;
  const uint32_t cutAt = static_cast<uint32_t>(cut - base);
  if (cutAt > verticesAt) VetchIssueRange(ctx, verticesAt, cutAt - verticesAt);
  ReservePackets(ctx, 2).Write(kPrimitiveEnd, 0u);

  // Runs to the end of the recorded part, so attributes set after the last complete vertex come
  // along for the next one.
  const uint32_t carriedWords = from != nullptr ? static_cast<uint32_t>(end - from->start) : 0;
  // Fans and polygons need their first vertex at once. A loop goes on as a strip and keeps it
  // saved for glEnd.
  const uint32_t firstWords = carry.reopenAs == GL_TRIANGLE_FAN || carry.reopenAs == GL_POLYGON
                                  ? static_cast<uint32_t>(state.savedFirstVertex.size())
                                  : 0;
  // Reserved in one piece for everything that follows, since the writer taken after the open makes
  // no reservation of its own here.
  ReservePackets(ctx, kPrefixWords + 2 + firstWords + kAttributePacketWords + carriedWords);
  G2OpenPrimitive(ctx, carry.reopenAs);
  PacketWriter out = StreamWriter(ctx);
  if (firstWords != 0) {
    out.PutWords(state.savedFirstVertex);
    primitive.firstVertexSaved = false;
    primitive.firstVertexResent = true;
  }
  if (from != nullptr) {
    // The carried vertices may have been given under earlier attributes than the latest, so those
    // in force at the first of them are set before it.
    PutAttributes(out, primitive, from->attributes);
    out.PutWords(std::span(from->start, carriedWords));
  }
}

}  // namespace

uint32_t VetchCopyAt(const VetchContextState& vetch, uint32_t position) { return CopyAt(vetch, position); }

// The recorded packet of each held call becomes the last one of its attribute, as an array element's does, and the
// current values are read back from them.
void VetchSettleAttributes(GlContext& ctx) {
  VetchContextState& vetch = Vetch(ctx);
  std::array<const uint32_t*, 3>& held = vetch.heldAttributes;
  if (held[kVetchHeldColor] == nullptr && held[kVetchHeldNormal] == nullptr && held[kVetchHeldTexCoord] == nullptr) {
    return;
  }
  // With no current recording the held pointers lead nowhere that can be looked up, and they are
  // only cleared.
  if (vetch.currentRecording != nullptr) {
    const VetchRecording& recording = vetch.Current();
    // A held pointer leads into the compare words. Its offset there gives the packet's place in
    // the copy; a pointer outside the current recording yields null and leaves the earlier packet
    // standing.
    const auto packetOf = [&](const uint32_t* word) -> const uint32_t* {
      const uint32_t* const start = recording.compare.data();
      if (word == nullptr || word < start || word >= start + recording.compare.size()) return nullptr;
      return recording.CopyWord(CopyAt(vetch, static_cast<uint32_t>(word - start)));
    };
    G2State::AttributePackets& packets = G2(ctx).attributePackets;
    if (const uint32_t* packet = packetOf(held[kVetchHeldColor])) packets.color = packet;
    if (const uint32_t* packet = packetOf(held[kVetchHeldNormal])) packets.normal = packet;
    if (const uint32_t* packet = packetOf(held[kVetchHeldTexCoord])) packets.texCoord0 = packet;
    G2SyncCurrentAttributes(ctx);
  }
  held = {};
}

// Sends a stretch of the copy as one call packet. It takes the compare positions of the range's
// two ends from lastIssuedCompare and compareCursor, so a caller that issues up to some other
// place has to move the cursor there beforehand.
void VetchIssueRange(GlContext& ctx, uint32_t from, uint32_t words) {
  if (words == 0) return;
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording& recording = vetch.Current();
  vetch.wordsIssued += words;
  PacketWriter out = ReservePackets(ctx, kIssueWords);
  // A range that begins or ends inside two merged primitives opens or closes its part of them itself.
  const uint32_t first = vetch.lastIssuedCompare;
  // The last range stopped right after a merge marker, so the begin of this part was left out of
  // the copy's flow and is written here from the recorded data word.
  if (first > 0 && first < WrittenWords(vetch, recording) && recording.compare[first - 1] == kVetchMarkerEnd) {
    const uint32_t prefix = IsVetchPrefixBegin(recording.compare[first]) ? kPrefixWords : 0;
    out.Write(kTclPrimitive, *recording.CopyWord(from + prefix + 1));
  }
  vetch.primitive.lastEndCompare = kVetchNoPosition;
  out.Write(kRecordedPackets, recording.CardAddress(from), words);
  // Three words are taken off each range, so 10 words add 7. A range shorter than that adds
  // nothing, which keeps the subtraction from wrapping.
  vetch.wordsThisFrame = words >= 3 ? vetch.wordsThisFrame + (words - 3) : vetch.wordsThisFrame;
  if (vetch.compareCursor > 0 && recording.compare[vetch.compareCursor - 1] == kVetchMarkerEnd) {
    out.Write(kPrimitiveEnd, 0u);
  }
  vetch.lastIssuedCompare = vetch.compareCursor;
  vetch.pendingMaterialFaces = {};
}

void VetchIssuePending(GlContext& ctx) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  vetch.copyWrite = CopyAt(vetch, vetch.compareCursor);
  // Nothing new was matched since the last range, and copyIssued stays where it is.
  if (vetch.copyWrite <= vetch.copyIssued) return;
  VetchIssueRange(ctx, vetch.copyIssued, vetch.copyWrite - vetch.copyIssued);
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
}

// Expects the cursor just past the group's marker. A result of 2 leaves the group out, 0 draws it
// with clipping switched off, and 1 draws it as it is.
void VetchCullGroup(GlContext& ctx) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  VetchRecording& recording = vetch.Current();
  const VetchGroupRecord& group = recording.groups[recording.pointers[vetch.compareCursor - 1]];
  uint32_t result = VetchClipBoundingBox(ctx, group);
  // A group can only be left out whole: not after a break opened its rest elsewhere.
  if (result == 2 && !vetch.groupStartClean) result = 1;
  vetch.copyWrite = CopyAt(vetch, vetch.compareCursor);
  if (result == 2) {
    // What lies before the group was matched too and still has to be drawn.
    IssueThrough(ctx, vetch.copyIssued, vetch.groupStart);
    // Skipped words count as issued, but not those already sent. With copyIssued at 100,
    // groupStart at 140 and copyWrite at 200, 40 words are issued and 60 are added here.
    vetch.wordsIssued += vetch.copyWrite - std::max(vetch.groupStart, vetch.copyIssued);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
    vetch.lastIssuedCompare = vetch.compareCursor;
    ResendMaterials(ctx, vetch);
    // The engine did not see the attribute packets of the group left out, so later draws would
    // otherwise run with older values.
    VetchResendAttributes(ctx);
    return;
  }
  uint32_t& controlB = state.shadow.tcl.controlB;
  // Only the register is changed, not its shadow, so the shadow's value can restore it after the
  // range.
  if (result == 0) WriteRegisters(ctx, tcl_control_b::kRegister, controlB | tcl_control_b::ClippingOff::kMask);
  IssueThrough(ctx, vetch.copyIssued, vetch.copyWrite);
  if (result == 0) WriteRegisters(ctx, tcl_control_b::kRegister, controlB);
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  vetch.groupStartClean = true;
}

bool VetchFindBegin(const GlContext& ctx, uint32_t position, uint32_t& found) {
  const VetchContextState& vetch = Vetch(ctx);
  return BeginBefore(vetch, vetch.Current(), position, found);
}

uint32_t VetchHandleMiss(GlContext& ctx, uint32_t word) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  // The caller had already stepped past the word that failed to match, so the cursor goes back
  // onto it.
  vetch.compareCursor -= 1;
  uint32_t missed = vetch.compareCursor.Peek();
  if (missed == kVetchMarkerNextRecording) {
    if (CrossIntoNextRecording(ctx, vetch)) {
      // The boundary alone may have caused the miss: if the next recording opens with this word,
      // the call has matched after all.
      if (vetch.compareCursor.Peek() == word) {
        vetch.compareCursor += 1;
        return 0;
      }
      missed = vetch.compareCursor.Peek();
    }
  }
  if (missed == kVetchMarkerInvalid || missed == kVetchMarkerNextRecording) {
    VetchIssuePending(ctx);
    return 1;
  }
  if (OverLimits(vetch)) {
    G2VetchBreakStream(ctx, kVetchBreakEnd);
    return 1;
  }
  vetch.missCount += 1;
  G2State& state = G2(ctx);
  // Outside a primitive there is nothing to hand over, so the matched part is issued and the
  // recording stays in use.
  if (state.openPrimitive == nullptr) {
    VetchIssuePending(ctx);
    return 1;
  }
  // This primitive was itself found by a search, so it is not searched from again.
  if (state.openPrimitive == vetch.lastMatchBegin) {
    G2VetchBreakStream(ctx, kVetchBreakPause);
    vetch.compareCursor = vetch.lastMatchResume;
  } else {
    if (ResumeInPrimitive(ctx, vetch, word, vetch.compareCursor) == 0) return 0;
    G2VetchBreakStream(ctx, kVetchBreakPause);
    uint32_t begin = 0;
    if (!VetchFindBegin(ctx, vetch.compareCursor, begin)) {
      // Nowhere to go on from: the rest of the frame runs through the layer's entries.
      G2VetchBreakStream(ctx, kVetchBreakEnd);
      return 1;
    }
    vetch.compareCursor = begin;
  }
  vetch.lastIssuedCompare = vetch.compareCursor;
  // Cursor and issued position now name the same begin, so nothing counts as pending and the part
  // handed over at the break is not drawn a second time.
  vetch.copyIssued = CopyAt(vetch, vetch.compareCursor);
  return 1;
}

// Unlike VetchHandleMiss this does not search ahead: past a recording boundary or an invalid
// marker replay may go on, and any other mismatch ends it.
uint32_t VetchArrayElementMiss(GlContext& ctx, uint32_t word) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  vetch.compareCursor -= 1;
  const uint32_t missed = vetch.compareCursor.Peek();
  if (missed == kVetchMarkerNextRecording && CrossIntoNextRecording(ctx, vetch)) {
    if (vetch.compareCursor.Peek() == word) {
      vetch.compareCursor += 1;
      return 0;
    }
  }
  if (vetch.compareCursor.Peek() == kVetchMarkerInvalid) {
    VetchIssuePending(ctx);
    return 1;
  }
  G2VetchBreakStream(ctx, kVetchBreakEnd);
  return 1;
}

namespace {

// Searches at most `window` words on for the word, or a group marker standing for it.
uint32_t SearchForward(const VetchContextState& vetch, uint32_t from, uint32_t word, uint32_t window) {
  // The search stays within the recording: it stops at the used length, the boundary marker or an
  // invalid marker.
  const VetchRecording& recording = vetch.Current();
  const uint32_t last = std::min(recording.compareUsed, from + window);
  for (uint32_t p = from; p < last; ++p) {
    const uint32_t at = recording.compare[p];
    if (at == kVetchMarkerNextRecording || at == kVetchMarkerInvalid) return kVetchNoPosition;
    if (at == word || IsGroupFor(recording, p, word)) return p;
  }
  return kVetchNoPosition;
}

}  // namespace

uint32_t VetchDrawMiss(GlContext& ctx, uint32_t word) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  VetchRecording* recording = &vetch.Current();
  // The cursor has not been moved past the word here. A marker for this very draw means the group
  // is complete and can be tested against the view volume.
  if (IsGroupFor(*recording, vetch.compareCursor, word)) {
    vetch.compareCursor += 1;
    VetchCullGroup(ctx);
    return 0;
  }
  if (recording->compare[vetch.compareCursor] == kVetchMarkerNextRecording) {
    if (CrossIntoNextRecording(ctx, vetch)) {
      recording = &vetch.Current();
      if (recording->compare[vetch.compareCursor] == word) {
        vetch.compareCursor += 1;
        return 0;
      }
    }
  }
  const uint32_t missed = vetch.compareCursor;
  if (recording->compare[missed] == kVetchMarkerInvalid || recording->compare[missed] == kVetchMarkerNextRecording) {
    VetchIssuePending(ctx);
    return 1;
  }
  vetch.missCount += 1;
  const uint32_t found = SearchForward(vetch, missed + 1, word, kDrawSearchWords);
  if (found == kVetchNoPosition) return 1;
  vetch.skippedWords += found - missed + 2;
  // Issued while the cursor still stands at the miss, so that the range ends there; only then do
  // the positions jump ahead.
  IssueThrough(ctx, vetch.copyIssued, CopyAt(vetch, missed));
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite = CopyAt(vetch, found);
  vetch.compareCursor = vetch.lastIssuedCompare = found + 1;
  return 0;
}

// On success the cursor stands on the matching begin word and not past it, whereas VetchDrawMiss
// steps over the word it found.
uint32_t VetchBeginMiss(GlContext& ctx, uint32_t word) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.compareCursor.Peek() == kVetchMarkerNextRecording) {
    return CrossIntoNextRecording(ctx, vetch) && vetch.compareCursor.Peek() == word ? 0 : 1;
  }
  const uint32_t missed = vetch.compareCursor;
  if (vetch.Current().compare[missed] == kVetchMarkerInvalid) {
    VetchIssuePending(ctx);
    return 1;
  }
  if (OverLimits(vetch)) return 1;
  vetch.missCount += 1;
  const uint32_t found = SearchForward(vetch, missed + 1, word, kDrawSearchWords);
  // A group marker is no use here, since the begin word itself has to be under the cursor.
  if (found == kVetchNoPosition || vetch.Current().compare[found] != word) return 1;
  vetch.skippedWords += found - missed + 2;
  VetchIssuePending(ctx);
  vetch.compareCursor = vetch.lastIssuedCompare = found;
  vetch.copyIssued = vetch.groupStart = CopyAt(vetch, found);
  vetch.groupStartClean = true;
  return 0;
}

// Ending makes the recorder idle and puts the plain entries back. Any other mode but
// kVetchBreakIssue only reinstalls the immediate table, whose gates can hand over again later. In
// every mode the matched part is issued, and a primitive still open in the recording is moved to
// the command buffer.
void G2VetchBreakStream(GlContext& ctx, int mode) {
  VetchSettleAttributes(ctx);
  VetchContextState& vetch = Vetch(ctx);
  G2State& state = G2(ctx);
  if (vetch.currentRecording == nullptr) return;
  vetch.copyWrite = CopyAt(vetch, vetch.compareCursor);
  vetch.primitive.lastEndCompare = kVetchNoPosition;
  if (mode == kVetchBreakEnd) {
    vetch.state = VetchState::kIdle;
    vetch.active = false;
    // Comes after the state change, because the choice of entries depends on Running.
    G2SelectVetchGates(ctx);
  }
  if (mode != kVetchBreakIssue) IcdSetDispatchTable(ctx, *ctx.immediate);

  VetchRecording& recording = vetch.Current();
  uint32_t* const base = recording.CopyWord(0);
  // An open primitive outside the copy is already in the command buffer, so only the pending range
  // is left to issue.
  const bool inCopy = state.openPrimitive >= base && state.openPrimitive < base + recording.CopyWords();
  if (state.openPrimitive == nullptr || !inCopy) {
    IssueThrough(ctx, vetch.copyIssued, vetch.copyWrite);
    vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
    return;
  }
  ctx.validation->BeginMode = BeginState::kOutside;
  const uint32_t* header = state.openPrimitive - 1;
  const uint32_t* end = base + vetch.copyWrite;
  const uint32_t headerAt = static_cast<uint32_t>(header - base);
  const uint32_t primitiveStart = headerAt - (vetch.primitive.prefixed ? kPrefixWords : 0);
  if (end - header <= kShortPrimitiveWords) {
    // The range before the primitive has to end as if the cursor stood at its begin, so that a
    // primitive merged into it gets closed. The real cursor is put back afterwards.
    const uint32_t cursor = std::exchange(vetch.compareCursor, vetch.primitive.beginCompare);
    IssueThrough(ctx, vetch.copyIssued, primitiveStart);
    vetch.compareCursor = cursor;
    CopyOpenPrimitive(ctx, header, end);
  } else {
    CarryOpenPrimitive(ctx, vetch, header, end, primitiveStart);
  }
  // Everything up to copyWrite has now been issued or copied, so none of it may be sent again.
  vetch.copyIssued = vetch.groupStart = vetch.copyWrite;
  // Part of the current group now lies outside the recording, so VetchCullGroup must not leave
  // this group out.
  vetch.groupStartClean = false;
  vetch.lastIssuedCompare = vetch.compareCursor;
  ctx.validation->BeginMode = BeginState::kInsidePrimitive;
}

}  // namespace zrv::gl
