// Replaying large geometry nodes: the engine fetches the vertices straight from the node's copy in video memory through
// its vertex streams, and the processor writes a handful of words for each primitive. What the node lacks and the
// program reads goes inline as the current value, once a command buffer.
#include <algorithm>
#include <array>
#include <optional>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/dlist/optimise/list_video_buffer.h"
#include "opengl/dlist/optimise/replay.h"
#include "opengl/dlist/optimise/video_buffers.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/inline_values.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/lists/list_blocks.h"
#include "opengl/layers/g3/lists/list_replay.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/layers/g3/state/streams.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"
#include "opengl/state/path_state.h"
#include "opengl/state/vertex_program_enables.h"

namespace zrv::gl {
namespace {

using namespace g3;

// The inline values, the two stream-control register runs, a stream-format packet and a draw: a set-up that does
// not flush half-way, so that no inline value is left behind in a buffer that has gone.
constexpr uint32_t kSetupWords =
    3 * PacketWords(4) + 2 * (kMaxArrayStreams / 2 + 1) + PacketWords(1 + kStreamImageWords);
constexpr uint32_t kDrawPacketWords = PacketWords(1);

uint32_t FormatPacketWords(const GlContext& ctx) {
  return PacketWords(1 + StreamFormatWords(G3(ctx).arrayStreams->image.streams));
}

// Room for `words`; after a flush the inline values and the stream format go again.
void MakeListRoom(GlContext& ctx, uint32_t words, bool& formatNeeded) {
  if (ctx.cursor->FreeDwords() >= words) return;
  KifFlushCommandBuffer(ctx);
  G3ReemitInlineStreams(ctx);
  formatNeeded = true;
}

void WriteFormat(GlContext& ctx, uint32_t drawWords, bool more) {
  bool formatNeeded = false;
  MakeListRoom(ctx, FormatPacketWords(ctx) + drawWords, formatNeeded);
  G3EmitStreamFormatPacket(ctx, more);
}

void WriteInOrderDraw(GlContext& ctx, GLenum mode, uint32_t count) {
  StreamWriter(ctx).Put(CommandHeader(kStreamDraw, 1), stream_draw::Code::Encode(StreamPrimitiveCode(mode)) |
                                                           stream_draw::kInOrder | stream_draw::Count::Encode(count));
}

// Moves every stream that steps through the node on by `vertices` vertices.
void AdvanceStreams(GlContext& ctx, int64_t vertices) {
  StreamFormatImage& image = G3(ctx).arrayStreams->image;
  for (uint32_t s = 0; s < image.streams; ++s) {
    const int64_t stride = int64_t{stream_size::StrideWords::Get(StreamSize(image, s))} * kWordBytes;
    StreamAddress(image, s) = static_cast<uint32_t>(StreamAddress(image, s) + vertices * stride);
  }
}

// One primitive of the streams in order: a packet, or batches when it is longer than one takes. The batches move the
// streams on, so they are moved back for the primitives that follow; a flush in between may have moved the inline
// values, which do not step.
void DrawInOrder(GlContext& ctx, GLenum mode, uint32_t count) {
  if (count <= kStreamDrawMaxVertices) return WriteInOrderDraw(ctx, mode, count);
  StreamFormatImage& image = G3(ctx).arrayStreams->image;
  const uint32_t start = StreamAddress(image, 0);
  G3EmitStreamDraw(ctx, mode, 0, count, nullptr);
  const uint32_t stride = stream_size::StrideWords::Get(StreamSize(image, 0)) * kWordBytes;
  AdvanceStreams(ctx, -static_cast<int64_t>((StreamAddress(image, 0) - start) / stride));
}

// A fan, polygon or loop longer than one draw packet cannot be cut into batches that fetch in order.
bool HasUncuttablePrimitive(const GeometryNode& node, uint32_t first, uint32_t count) {
  if (node.IsIndexed()) return false;
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    if (primitive.vertexCount > kStreamDrawMaxVertices && PrimitiveCheckTable[primitive.mode].anchored) return true;
  }
  return false;
}

// While a node's streams are drawn, they are the context's stream list: a flush in between sends them with the rest
// of the state. Afterwards the list is the layout's again, and the array draws send theirs anew.
class ListStreamList {
 public:
  ListStreamList(GlContext& ctx, const std::array<uint32_t, kMaxArrayStreams / 2>& control,
                 const std::array<uint32_t, kMaxArrayStreams / 2>& swizzle, uint32_t streams)
      : ctx_(ctx),
        state_(G3(ctx)),
        control_(state_.streamControlWords),
        swizzle_(state_.streamSwizzleWords),
        count_(state_.streamCount) {
    state_.streamControlWords.fill(0);
    state_.streamSwizzleWords.fill(0);
    std::copy(control.begin(), control.end(), state_.streamControlWords.begin());
    std::copy(swizzle.begin(), swizzle.end(), state_.streamSwizzleWords.begin());
    state_.streamCount = streams;
    G3EmitStreamControl(ctx_);
  }
  ~ListStreamList() {
    state_.streamControlWords = control_;
    state_.streamSwizzleWords = swizzle_;
    state_.streamCount = count_;
    G3EmitStreamControl(ctx_);
    state_.streamLayoutChanged[0] = true;
    state_.arrayStreams->inlineCount = 0;
  }
  ListStreamList(const ListStreamList&) = delete;
  ListStreamList& operator=(const ListStreamList&) = delete;

 private:
  GlContext& ctx_;
  G3ContextState& state_;
  std::array<uint32_t, kStreamWords> control_;
  std::array<uint32_t, kStreamWords> swizzle_;
  uint32_t count_;
};

using StreamWords = std::array<uint32_t, kMaxArrayStreams / 2>;

// What a replay does with the streams once they are set: true when it has drawn the primitives, false when one of
// them needs another emulation and the rest are to be replayed after validation, from `next`.
using StreamDraw = bool (*)(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count, uint32_t& next);

template <DrawNodeProc LayerListSlots::*kSlot, DrawNodeProc kGeneric, StreamDraw kDraw>
void ReplayLargeNode(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  if (!buffer || !buffer->block.chunk || ctx.path->SoftwareTransformActive ||
      G3NodeHasProcessorOutline(ctx, node, first, count)) {
    return kGeneric(ctx, node, first, count);
  }
  if (count == 0 || G3BeginBlockReplay(ctx, kSlot, node, first, count, true)) return;
  StreamWords control{}, swizzle{};
  if (HasUncuttablePrimitive(node, first, count) || G3SetListBlockStreams(ctx, node, control, swizzle) == 0) {
    return kGeneric(ctx, node, first, count);
  }
  uint32_t next = first + count;
  bool drawn = false;
  {
    const ListStreamList streams(ctx, control, swizzle, G3(ctx).arrayStreams->image.streams);
    drawn = kDraw(ctx, node, first, count, next);
  }
  if (!drawn) return (ctx.layerLists->*kSlot)(ctx, node, next, first + count - next);
  G3AdoptNodeValues(ctx, node, true);
}

bool DrawOne(GlContext& ctx, const GeometryNode& node, uint32_t, uint32_t, uint32_t&) {
  const NodePrimitive primitive = node.Primitive(0);
  G3SetBlockPrimitiveMode(ctx, primitive.mode);
  WriteFormat(ctx, kDrawPacketWords, false);
  DrawInOrder(ctx, primitive.mode, primitive.vertexCount);
  return true;
}

bool DrawOneIndexed(GlContext& ctx, const GeometryNode& node, uint32_t, uint32_t, uint32_t&) {
  const NodePrimitive primitive = node.Primitive(0);
  G3SetBlockPrimitiveMode(ctx, primitive.mode);
  WriteFormat(ctx, 0, false);
  return G3EmitStreamDraw(ctx, primitive.mode, 0, primitive.vertexCount, node.Indices() + primitive.firstIndex);
}

// A primitive that needs another emulation than the one in force waits for a validation, which may change the
// stream list: the replay stops in front of it.
bool NeedsOtherEmulation(const GlContext& ctx, GLenum mode) {
  return G3BlockEmulationOf(ctx, mode) != G3(ctx).arrayStreams->emulationClass;
}

bool DrawSeveral(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count, uint32_t& next) {
  const bool oneMode = node.mode != GeometryNode::kMixedModes;
  const uint64_t eachWords = FormatPacketWords(ctx) + 4;
  // The draws of one mode say that more follow with the same format, when all of them fit in this buffer.
  const bool chained = oneMode && ctx.cursor->FreeDwords() >= count * eachWords;
  uint32_t previousFirst = 0;
  uint32_t previousCode = ~0u;
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    const uint32_t code = StreamPrimitiveCode(primitive.mode);
    if (code != previousCode) {
      if (i > first && NeedsOtherEmulation(ctx, primitive.mode)) {
        next = i;
        return false;
      }
      G3SetBlockPrimitiveMode(ctx, primitive.mode);
      previousCode = code;
    }
    AdvanceStreams(ctx, int64_t{primitive.firstVertex} - previousFirst);
    previousFirst = primitive.firstVertex;
    const bool last = i + 1 == first + count;
    const bool more = chained && !last && primitive.vertexCount <= kStreamDrawMaxVertices;
    WriteFormat(ctx, kDrawPacketWords, more);
    DrawInOrder(ctx, primitive.mode, primitive.vertexCount);
  }
  return true;
}

bool DrawSeveralIndexed(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count, uint32_t& next) {
  WriteFormat(ctx, 0, false);
  uint32_t base = 0;
  uint32_t previousCode = ~0u;
  for (uint32_t i = first; i < first + count; ++i) {
    const NodePrimitive primitive = node.Primitive(i);
    // The indices count from the primitive's first vertex, and with the base they must fit in 16 bits.
    if (uint64_t{primitive.firstVertex} + primitive.vertexCount - base > kLargestShortIndex) {
      AdvanceStreams(ctx, int64_t{primitive.firstVertex} - base);
      WriteFormat(ctx, 0, false);
      base = primitive.firstVertex;
    }
    const uint32_t code = StreamPrimitiveCode(primitive.mode);
    if (code != previousCode) {
      if (i > first && NeedsOtherEmulation(ctx, primitive.mode)) {
        next = i;
        return false;
      }
      G3SetBlockPrimitiveMode(ctx, primitive.mode);
      previousCode = code;
    }
    // Once based, no index can carry past 16 bits: each lies below its primitive's vertex count.
    G3EmitStreamDraw(ctx, primitive.mode, primitive.firstVertex - base, primitive.vertexCount,
                     node.Indices() + primitive.firstIndex);
  }
  return true;
}

// The stream of one attribute: from the node's copy, or the current value inline.
struct StreamSource {
  uint32_t address;
  uint16_t size;
  GLenum type;
  uint32_t components;
  bool normalized;
};

// Whether the node's block can feed the layout's streams: the fixed-function program's inputs, the position first; a
// vertex program reads others.
bool BlockFeedsLayout(GlContext& ctx, const ListVideoBuffer* buffer, const StreamLayout& layout) {
  if (!buffer || !buffer->block.chunk || layout.count == 0 || layout.inputs[0].kind != InputKind::kPosition ||
      ctx.vertexProgramEnables->Has(VertexProgramEnable::kVertexShading)) {
    return false;
  }
  for (uint32_t i = 1; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    const bool taken = input.kind == InputKind::kNormal || input.kind == InputKind::kColor ||
                       (input.kind == InputKind::kTexCoord && input.unit == 0);
    if (!taken) return false;
  }
  return true;
}

// Where each stream of a node's block comes from: the block's vertices, or a value of the current state inline.
class NodeStreamSources {
 public:
  NodeStreamSources(GlContext& ctx, const GeometryNode& node, const ListVideoBuffer& buffer)
      : ctx_(ctx), vertex_(node.layout), buffer_(buffer) {}

  std::optional<StreamSource> Of(uint32_t stream, InputKind kind) const {
    switch (kind) {
      case InputKind::kPosition: {
        const uint32_t words = vertex_.HasW() ? 4 : 3;
        return FromNode(0, words, GL_FLOAT, words, false);
      }
      case InputKind::kNormal:
        return vertex_.HasNormal() ? FromNode(buffer_.normalOffset, 3, GL_FLOAT, 3, false)
                                   : Inline(stream, StreamKind::kNormal);
      case InputKind::kColor:
        switch (vertex_.ColorKind()) {
          // Four bytes in one word, each read as a fraction of 255.
          case NodeColor::kBytes: return FromNode(buffer_.colorOffset, 1, GL_UNSIGNED_BYTE, 4, true);
          case NodeColor::kRgb: return FromNode(buffer_.colorOffset, 3, GL_FLOAT, 3, false);
          case NodeColor::kRgba: return FromNode(buffer_.colorOffset, 4, GL_FLOAT, 4, false);
          case NodeColor::kNone: return Inline(stream, StreamKind::kColor);
        }
        return std::nullopt;
      default: {
        const uint32_t size = vertex_.TexCoordSize();
        return size != 0 ? FromNode(buffer_.texCoordOffset, size, GL_FLOAT, size, false)
                         : Inline(stream, StreamKind::kTexCoord0);
      }
    }
  }

 private:
  StreamSource FromNode(uint32_t offset, uint32_t words, GLenum type, uint32_t components, bool normalized) const {
    return StreamSource{buffer_.block.gpuAddress + offset, StreamSizeEntry(words, buffer_.bytesPerVertex), type,
                        components, normalized};
  }
  std::optional<StreamSource> Inline(uint32_t stream, StreamKind kind) const {
    ArrayStreams& streams = *G3(ctx_).arrayStreams;
    const InlineValue value = G3InlineValueOf(ctx_, kind);
    const uint32_t address = G3EmitInlineStreamData(ctx_, value.Words());
    if (address == 0) return std::nullopt;
    streams.inlineStreams[streams.inlineCount++] = {static_cast<uint8_t>(stream), kind};
    return StreamSource{address, StreamSizeEntry(value.count, 0), GL_FLOAT, value.count, false};
  }

  GlContext& ctx_;
  const VertexLayout vertex_;
  const ListVideoBuffer& buffer_;
};

}  // namespace

uint32_t G3SetListBlockStreams(GlContext& ctx, const GeometryNode& node, std::span<uint32_t> control,
                               std::span<uint32_t> swizzle) {
  const ListVideoBuffer* buffer = DlNodeVideoBuffer(ctx, node);
  G3ContextState& state = G3(ctx);
  ArrayStreams& streams = *state.arrayStreams;
  const StreamLayout& layout = streams.layout;
  if (!BlockFeedsLayout(ctx, buffer, layout)) return 0;
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  if (ctx.cursor->FreeDwords() < kSetupWords) KifFlushCommandBuffer(ctx);
  if (ctx.cursor->FreeDwords() < kSetupWords) return 0;

  streams.inlineCount = 0;
  const NodeStreamSources sources(ctx, node, *buffer);
  const std::array<uint8_t, kMaxArrayStreams> destinations = G3ArrayStreamDestinations(ctx);
  streams.image = {};
  streams.image.streams = layout.count;
  state.arrayStreamCount = 0;
  for (uint32_t i = 0; i < layout.count; ++i) {
    const std::optional<StreamSource> source = sources.Of(i, layout.inputs[i].kind);
    if (!source) {
      state.arrayStreamCount = 0;
      streams.inlineCount = 0;
      return 0;
    }
    StreamAddress(streams.image, i) = source->address;
    SetStreamSize(streams.image, i, source->size);
    G3AddVertexStream(ctx, destinations[i], source->type, source->components, source->normalized);
  }
  G3EndVertexStreams(ctx, control, swizzle);
  const uint32_t stride = buffer->bytesPerVertex;
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{stride} * node.vertexCount, UINT32_MAX));
}

void G3DrawListBlockKind1(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplayLargeNode<&LayerListSlots::DrawListBlockKind1, KifReplayBlockForm1, DrawOne>(ctx, node, first, count);
}
void G3DrawListBlockKind2(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplayLargeNode<&LayerListSlots::DrawListBlockKind2, KifReplayBlockForm2, DrawSeveral>(ctx, node, first, count);
}
void G3DrawListBlockKind3(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplayLargeNode<&LayerListSlots::DrawListBlockKind3, KifReplayBlockForm3, DrawOneIndexed>(ctx, node, first, count);
}
void G3DrawListBlockKind4(GlContext& ctx, const GeometryNode& node, uint32_t first, uint32_t count) {
  ReplayLargeNode<&LayerListSlots::DrawListBlockKind4, KifReplayBlockForm4, DrawSeveralIndexed>(ctx, node, first,
                                                                                                count);
}

}  // namespace zrv::gl
