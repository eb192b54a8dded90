// Replaying large geometry nodes: the engine fetches the vertices straight from the node's video buffer through its
// array streams, and the processor writes only a handful of packets for each primitive.
#include <algorithm>

#include "opengl/context/context.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/kernel/device/block_list.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/node_values.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/lists/constant_ring.h"
#include "opengl/layers/g2/lists/nodes.h"
#include "opengl/layers/g2/lists/packets.h"
#include "opengl/layers/g2/lists/streams.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/current_state.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/lighting_enables.h"
#include "opengl/state/line_state.h"
#include "opengl/state/path_state.h"
#include "opengl/state/raster_enables.h"

namespace zrv::gl {
namespace {

using namespace g2;

// Draws a node's primitives by pointing the engine's array streams at the node's buffer and
// writing an array-pointer packet and a draw packet for each primitive or chunk. The replay forms
// at the end hand a draw procedure to G2ReplayNodeFromStreams, which has SetUpStreams describe the
// streams, writes the input format and lighting registers, runs the procedure and then closes the
// registers again. The draws take their streams from the shared listStreams of the G2 state, which
// has to be filled first and is moved from primitive to primitive and from chunk to chunk.
// Whatever cannot be drawn this way goes through the immediate entries, a choice made before any
// of those registers are written.
constexpr uint32_t kRingWords = 0x8000;
constexpr uint32_t kDrawWords = PacketWords(1);

// The words of the array-pointer packet's block for N streams: a format word for each pair, and an address each.
constexpr uint32_t BlockWords(uint32_t streams) { return streams + (streams + 1) / 2; }
// The extra word is the one that holds the stream count. Three streams make a block of 3 + 2 = 5
// words, so the packet carries 6.
constexpr uint32_t PointerPacketWords(uint32_t streams) { return PacketWords(1 + BlockWords(streams)); }

// The vertices that a chunk of a long primitive shares with the next one, so that no line or triangle goes missing.
uint32_t OverlapOf(GLenum mode) {
  // The default covers separate points, lines, triangles and quads, which share no vertices; a cut
  // falls between whole elements only where kLongest is a multiple of the element's size. Loops,
  // fans and polygons land there too, but replay has turned the long ones away beforehand.
  switch (mode) {
    case GL_LINE_STRIP: return 1;
    case GL_TRIANGLE_STRIP:
    case GL_QUAD_STRIP: return 2;
    default: return 0;
  }
}

// A loop, fan or polygon that is cut into chunks loses its closing edge or its centre: such a primitive is drawn
// through the immediate entries instead.
bool CannotBeCut(GLenum mode) { return mode == GL_LINE_LOOP || mode == GL_TRIANGLE_FAN || mode == GL_POLYGON; }

// One such primitive sends the whole requested range through the entries, so a range is never
// drawn half one way and half the other. A loop, fan or polygon of up to kLongest vertices passes,
// since it goes out in a single draw.
bool HasUncuttableLongPrimitive(const GeometryNode& node, uint32_t first, uint32_t count) {
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    if (primitive.vertexCount > stream_draw::kLongest && CannotBeCut(primitive.mode)) return true;
  }
  return false;
}

uint32_t CodeOf(const GlContext& ctx, GLenum mode) {
  // The state may select its own row of codes; the common table serves while it has none.
  const auto* row = G2(ctx).immediate.codes;
  return (row != nullptr ? *row : kPrimitiveCodes)[mode];
}

// The ring is used from the start again only once the engine has finished with what it read there.
bool PlaceConstant(GlContext& ctx, std::span<const float> value, uint32_t& address) {
  // The block is allocated at the first constant. After a failure the descriptor is emptied, so
  // that the next call tries again instead of taking it for a live block.
  ConstantAttributeRing& ring = *G2(ctx).constantRing;
  if (!ring.block.chunk) {
    ring.writeIndex = 0;
    if (!KifAllocContextBlock(ctx, ring.block, kRingWords * kWordBytes)) {
      ring.block = {};
      address = 0;
      return false;
    }
  }
  const auto words = static_cast<uint32_t>(value.size());
  // A value is never split over the end. With 4 words, index 0x7FFC still fits exactly, while
  // 0x7FFE starts again from 0. The flush comes before the wait because draws still in the unsent
  // stream may also refer to constants in the ring.
  if (ring.writeIndex + words > kRingWords) {
    KifFlushCommandBuffer(ctx);
    KifWaitForLastSubmission(ctx);
    ring.writeIndex = 0;
  }
  std::copy(value.begin(), value.end(), reinterpret_cast<float*>(ring.block.cpuAddress) + ring.writeIndex);
  address = ring.block.gpuAddress + ring.writeIndex * kWordBytes;
  ring.writeIndex += words;
  return true;
}

// Both fields count words: three floats in a vertex of 24 bytes give a stride of 6 and an element
// of 3.
uint16_t FormatOf(uint32_t strideBytes, uint32_t words) {
  return static_cast<uint16_t>(array_pointer_format::StrideWords::Encode(strideBytes / kWordBytes) |
                               array_pointer_format::ElementWords::Encode(words));
}

// The two halves have to agree: the engine is told through inputFormat which inputs arrive, and
// the streams supply them in the order in which SetUpStreams adds them.
struct StreamSetup {
  ArrayStreams streams;
  std::array<uint32_t, 2> inputFormat{};
};

// Collects streams in the order of the calls. Both public ways of adding one end in the private
// Add, which answers false once kMostStreams are taken.
class StreamBuilder {
 public:
  StreamBuilder(GlContext& ctx, const ListVideoBuffer& buffer) : ctx_(ctx), buffer_(buffer) {}

  bool Add(uint32_t offset, uint32_t words) {
    return Add(buffer_.block.gpuAddress + offset, buffer_.bytesPerVertex, words);
  }
  bool AddConstant(std::span<const float> value) {
    uint32_t address = 0;
    // A stride of 0 makes the engine read the same value for each vertex, and also keeps the
    // address in place when AimStreams moves the others.
    return PlaceConstant(ctx_, value, address) && Add(address, 0, static_cast<uint32_t>(value.size()));
  }

  StreamSetup setup;

 private:
  bool Add(uint32_t address, uint32_t strideBytes, uint32_t words) {
    ArrayStreams& streams = setup.streams;
    if (streams.count == kMostStreams) return false;
    streams.formats[streams.count] = FormatOf(strideBytes, words);
    streams.addresses[streams.count] = address;
    streams.strideBytes[streams.count] = strideBytes;
    ++streams.count;
    return true;
  }

  GlContext& ctx_;
  const ListVideoBuffer& buffer_;
};

bool ChainHas(const StreamChain& chain, uint32_t slot) {
  return std::find(chain.slots.begin(), chain.slots.begin() + chain.count, slot) != chain.slots.begin() + chain.count;
}

// The streams of the chain that validation chose, and those of every attribute that the node carries: a node's own
// colours, normals and coordinates are drawn whatever the state asks for. What the chain asks for and the node lacks
// is the current value, as a constant.
std::optional<StreamSetup> SetUpStreams(GlContext& ctx, const ListVideoBuffer& buffer) {
  const StreamChain& chain = G2(ctx).streamChain;
  // The search starts at 1 because the first stream is written from the node's positions in any
  // case. An input other than the normal, the colour or the first unit's coordinates has no stream
  // here, so the node is left to the entries.
  for (uint32_t i = 1; i < chain.count; ++i) {
    const uint32_t slot = chain.slots[i];
    if (slot != kStreamNormal && slot != kStreamColor && slot != kStreamTexCoord0) return std::nullopt;
  }
  // This has to precede the constants below, which are copied from the current attributes: values
  // that were still only in the stream would otherwise be missed.
  ctx.layerVertices->SyncCurrentAttributes(ctx);
  const VertexLayout layout = buffer.node->layout;
  const CurrentAttributes& current = *ctx.current;
  StreamBuilder builder(ctx, buffer);
  std::array<uint32_t, 2>& format = builder.setup.inputFormat;

  format[0] = layout.HasW() ? stream_input::kPositionW : stream_input::kPosition;
  // The order from here on is position, normal, colour, coordinates. After the first failure the
  // short circuit keeps later streams from being added.
  bool placed = builder.Add(0, layout.HasW() ? 4 : 3);
  if (layout.HasNormal()) {
    placed = placed && builder.Add(buffer.normalOffset, 3);
    format[0] |= stream_input::kNormal;
  } else if (ChainHas(chain, kStreamNormal)) {
    placed = placed && builder.AddConstant(current.normals[0]);
    format[0] |= stream_input::kNormal;
  }
  switch (layout.ColorKind()) {
    case NodeColor::kBytes:
      // Four colour bytes are packed in one word, hence an element of 1.
      placed = placed && builder.Add(buffer.colorOffset, 1);
      format[0] |= stream_input::kColorBytes;
      break;
    case NodeColor::kRgb:
      placed = placed && builder.Add(buffer.colorOffset, 3);
      format[0] |= stream_input::kColorRgb;
      break;
    case NodeColor::kRgba:
      placed = placed && builder.Add(buffer.colorOffset, 4);
      format[0] |= stream_input::kColorRgba;
      break;
    case NodeColor::kNone:
      if (!ChainHas(chain, kStreamColor)) break;
      placed = placed && builder.AddConstant(current.color);
      format[0] |= stream_input::kColorRgba;
      break;
  }
  if (const uint32_t size = layout.TexCoordSize(); size != 0) {
    placed = placed && builder.Add(buffer.texCoordOffset, size);
    format[1] = size;
  } else if (ChainHas(chain, kStreamTexCoord0)) {
    placed = placed && builder.AddConstant(current.texCoords[0]);
    format[1] = stream_input::kConstantCoordinates;
  }
  // One test serves all the streams above; format bits set after a failure are dropped with the
  // setup. A node without vertices is turned away here as well.
  if (!placed || buffer.bytesPerVertex * buffer.node->vertexCount == 0) return std::nullopt;
  return builder.setup;
}

void WritePointers(PacketWriter& out, const ArrayStreams& streams) {
  std::array<uint32_t, 1 + BlockWords(kMostStreams)> words{};
  words[0] = kArrayPointerForm + streams.count;
  for (uint32_t i = 0; i < streams.count; ++i) {
    // Each pair of streams takes three words: the two formats, the even stream's in the low half,
    // then the two addresses. For three streams, words 1 to 3 hold streams 0 and 1, and stream 2
    // has its format in word 4 and its address in word 5. The array must start as zeros, since the
    // formats are merged in with OR.
    uint32_t* pair = &words[1 + i / 2 * 3];
    pair[0] |= uint32_t{streams.formats[i]} << (i % 2 * 16);
    pair[1 + i % 2] = streams.addresses[i];
  }
  const uint32_t count = 1 + BlockWords(streams.count);
  out.Put(CommandHeader(kListArrayPointers, count));
  out.PutWords(std::span(words).first(count));
}

void WriteDraw(PacketWriter& out, uint32_t code, uint32_t count) {
  using namespace stream_draw;
  out.Put(CommandHeader(kDrawFromStreams, 1), Code::Encode(code) | Walk::Encode(kInOrder) | Count::Encode(count));
}

// Only addresses change, so the streams must already have the count and strides of the base. Each
// address is worked out from the base and not from its last value, so repeated calls do not add
// up: vertex 10 at a stride of 24 bytes is always base + 240.
void AimStreams(ArrayStreams& streams, const ArrayStreams& base, uint32_t first) {
  for (uint32_t i = 0; i < streams.count; ++i) {
    streams.addresses[i] = base.addresses[i] + first * base.strideBytes[i];
  }
}

}  // namespace

void G2AimListStreams(GlContext& ctx, const ArrayStreams& base, uint32_t firstVertex) {
  AimStreams(G2(ctx).listStreams, base, firstVertex);
}

void G2SetListStipple(GlContext& ctx, GLenum mode) {
  if (mode != GL_LINES && mode != GL_LINE_LOOP && mode != GL_LINE_STRIP) return;
  // A solid pattern looks the same as no stipple, so the mode need not be set for it.
  if (!ctx.rasterEnables->Has(RasterEnable::kLineStipple) || ctx.line->stipplePattern == kSolidLineStipple) return;
  if (ctx.layerVertices->SetLineStippleMode == nullptr) return;
  ctx.layerVertices->SetLineStippleMode(ctx, mode == GL_LINES       ? StippledLineKind::kLines
                                             : mode == GL_LINE_LOOP ? StippledLineKind::kLoop
                                                                    : StippledLineKind::kStrip);
}

void G2DrawListPrimitive(GlContext& ctx, GLenum mode, uint32_t vertices) {
  const ArrayStreams& streams = G2(ctx).listStreams;
  if (vertices <= stream_draw::kLongest) {
    // Both packets are reserved together, so that no flush can come between the pointers and the
    // draw that uses them.
    PacketWriter out = ReservePackets(ctx, PointerPacketWords(streams.count) + kDrawWords);
    WritePointers(out, streams);
    return WriteDraw(out, CodeOf(ctx, mode), vertices);
  }
  G2EmitArrayDraw(ctx, mode, vertices, streams.count);
}

void G2AdoptNodeValues(GlContext& ctx, const GeometryNode& node, bool tellEngine) {
  CurrentAttributes& current = *ctx.current;
  const AdoptedValues adopted = AdoptLastVertexValues(node, current);
  // Without the engine the packets go to scratch words.
  std::array<uint32_t, PacketWords(4) * 3> scratch;
  // A named pointer and not scratch.data() itself: PacketWriter advances the pointer it is given,
  // so both arms of the choice below must be variables. For the stream this is what moves the real
  // write position.
  uint32_t* discarded = scratch.data();
  // The 15 words cover the largest case, a normal of 4 words and two packets of 5.
  if (tellEngine) ReservePackets(ctx, scratch.size());
  PacketWriter out(tellEngine ? ctx.cursor->CommandWritePointer : discarded);
  if (adopted.normal) out.Write(kNormal, current.normals[0]);
  if (adopted.color) out.Write(kColor, current.color);
  if (adopted.texCoord) out.Write(kTexCoord0, current.texCoords[0]);
  G2(ctx).attributePackets = {};
}

namespace {

void DrawWhole(GlContext& ctx, ListVideoBuffer&, const GeometryNode& node, uint32_t, uint32_t) {
  // The streams are not aimed here, as they already start at the node's first vertex.
  const NodePrimitive primitive = node.Primitive(0);
  G2SetListStipple(ctx, primitive.mode);
  G2DrawListPrimitive(ctx, primitive.mode, primitive.vertexCount);
}

void DrawRange(GlContext& ctx, ListVideoBuffer&, const GeometryNode& node, uint32_t first, uint32_t count) {
  // This has to be a copy: aiming moves listStreams, and a long primitive leaves it at its last
  // chunk.
  const ArrayStreams base = G2(ctx).listStreams;
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    G2SetListStipple(ctx, primitive.mode);
    G2AimListStreams(ctx, base, primitive.firstVertex);
    G2DrawListPrimitive(ctx, primitive.mode, primitive.vertexCount);
  }
}

}  // namespace

void G2ReplayNodeFromStreams(GlContext& ctx, DrawNodeProc LayerListSlots::*slot, bool several,
                             const ListNodeReplay& replay, const GeometryNode& node, uint32_t first, uint32_t count) {
  if (G2BeginNodeReplay(ctx, slot, node, first, count)) return;
  // Forms for a single primitive ignore the range they were called with.
  if (!several) first = 0, count = 1;
  if (count == 0) return;
  ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  std::optional<StreamSetup> setup;
  if (!ctx.path->SoftwareTransformActive && buffer && buffer->block.chunk &&
      !HasUncuttableLongPrimitive(node, first, count)) {
    setup = SetUpStreams(ctx, *buffer);
  }
  // A missing buffer, software transform, a long loop or fan, and a stream that could not be
  // placed all arrive here with an empty setup.
  if (!setup) return G2ReplayNodeThroughEntries(ctx, node, first, count);

  G2State& state = G2(ctx);
  TclShadow& tcl = state.shadow.tcl;
  // The values are copied before the registers are written, as the ones to go back to afterwards.
  const std::array<uint32_t, 2> savedFormat = tcl.inputFormat;
  const std::array<uint32_t, 2> savedLighting = tcl.lightControl;
  const bool lit = ctx.lightingEnables->Has(LightingEnable::kLighting);
  state.listStreams = setup->streams;
  const uint32_t leading = lit && replay.lead ? replay.lead(ctx, node, savedLighting[0]) : savedLighting[0];
  WriteRegisters(ctx, input_format::kRegister, setup->inputFormat);
  if (lit) {
    // The bits of kCleared go out before those of kSet come in, so a bit named in both ends up
    // set.
    const std::array<uint32_t, 2> framing = {(leading & ~stream_lighting::kCleared) | stream_lighting::kSet,
                                             state.tclLighting};
    WriteRegisters(ctx, light_control::kRegister, framing);
  }
  replay.draws(ctx, *buffer, node, first, count);
  WriteRegisters(ctx, input_format::kRegister, savedFormat);
  if (lit) {
    if (!replay.restoresLighting) {
      // The closing value is built from the saved word and not from the one that the lead
      // answered, so nothing of the latter stays behind.
      tcl.lightControl = {(savedLighting[0] & ~stream_lighting::kClosingCleared) | stream_lighting::kClosingSet,
                          light_slots::kInOrder};
    }
    WriteRegisters(ctx, light_control::kRegister, tcl.lightControl);
  }
  // Attributes set inside a list stay current after it, so the values of the node's last vertex
  // are taken over once it has been drawn.
  G2AdoptNodeValues(ctx, node, true);
}

void G2EmitArrayDraw(GlContext& ctx, GLenum mode, uint32_t count, uint32_t streamCount) {
  G2State& state = G2(ctx);
  // The reservation goes by streamCount but the packet by listStreams.count, so callers must pass
  // that same count.
  const uint32_t pointerWords = PointerPacketWords(streamCount);
  const uint32_t code = CodeOf(ctx, mode);
  const uint32_t overlap = OverlapOf(mode);
  const ArrayStreams base = state.listStreams;
  for (uint32_t done = 0, remaining = count;;) {
    const uint32_t chunk = std::min(remaining, stream_draw::kLongest);
    AimStreams(state.listStreams, base, done);
    PacketWriter out = ReservePackets(ctx, pointerWords + kDrawWords);
    WritePointers(out, state.listStreams);
    WriteDraw(out, code, chunk);
    // For a triangle strip of kLongest + 10 vertices, the first chunk takes kLongest and leaves 12
    // to go, starting 2 vertices back. Another round happens only when vertices were left over, so
    // the last chunk holds at least one more than the overlap.
    if (chunk == remaining) break;
    done += chunk - overlap;
    remaining -= chunk - overlap;
  }
}

void G2ReplayForm0(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  // The slot is the one through which G2BeginNodeReplay draws the node when validation was
  // pending. Form and kind numbers do not run in step: forms 1 and 2 go with kinds 3 and 2.
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind1, false, {DrawWhole}, node, first, count);
}
void G2ReplayForm1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind3, false, {DrawWhole}, node, first, count);
}
void G2ReplayForm2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind2, true, {DrawRange}, node, first, count);
}
void G2ReplayForm3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  G2ReplayNodeFromStreams(ctx, &LayerListSlots::DrawListBlockKind4, true, {DrawRange}, node, first, count);
}

void G2ReleaseConstantRing(GlContext& ctx) {
  ConstantAttributeRing& ring = *G2(ctx).constantRing;
  // Emptying the ring afterwards makes a second release do nothing, and lets PlaceConstant
  // allocate a new block if constants are needed again.
  if (ring.block.chunk) KifFreeBlock(ctx, ring.block);
  ring = {};
}

}  // namespace zrv::gl
