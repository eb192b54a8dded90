// The packets and the vertex data of one array draw.
#include <ranges>

#include "opengl/core/objects/object_buffer.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/video_memory.h"
#include "opengl/layers/common/array_pointers.h"
#include "opengl/layers/common/data_buffer.h"
#include "opengl/layers/common/engine_registers.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g1/draw/arrays.h"
#include "opengl/layers/g1/draw/attributes.h"
#include "opengl/layers/g1/draw/decompose.h"
#include "opengl/layers/g1/draw/primitive.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_procs.h"
#include "opengl/state/source_slots.h"

namespace zrv::gl {
namespace {

using Origin = G1ArraySource::Origin;

constexpr uint32_t kIndicesPerWord = 2;
constexpr uint32_t kIndexAlignmentWords = 4;

// Which of the client's arrays the data buffer already holds. The positions outlast a change of the other attributes.
struct Reuse {
  bool Covers(const G1ArraySource& source) const { return source.slot == kPositionSource ? positions : attributes; }

  bool positions;
  bool attributes;
};

// Reuse needs locked arrays, the same data buffer generation, an unchanged layout and exactly the
// range uploaded last: after 0 to 99, a draw of 0 to 49 copies again. Attributes also need
// unchanged sources, so they are never held without the positions.
Reuse ReuseFor(const GlContext& ctx, IndexRange range) {
  const G1ArrayFormat& format = G1(ctx).draw.arrays;
  const DataStreamState& data = *Hw(ctx).data;
  const bool held = (ctx.arrays->ArrayFlags & ARRAY_FLAG_LOCKED) && format.uploadGeneration == data.generation &&
                    format.uploaded.minimum == range.minimum && format.uploaded.span == range.span &&
                    !ctx.arrays->ArrayLayoutChanged;
  return {held, held && !data.VertexSourcesChanged};
}

// A lock says nothing about an object buffer, which can be updated at any time.
bool NeedsCopy(const G1ArraySource& source, Reuse reuse) {
  // Current values and object buffers read in place need no copy here. An array of an object
  // buffer can still have the origin kClientArray, and is then copied at each draw.
  return source.origin == Origin::kClientArray && (!reuse.Covers(source) || source.array->objectBuffer);
}

// Making room may replace the data buffer, and with it what could be reused.
std::optional<Reuse> MakeRoom(GlContext& ctx, IndexRange range, uint32_t packetWords) {
  const G1ArrayFormat& format = G1(ctx).draw.arrays;
  // Runs at most twice. With 100 vertices, three position words held and one colour word not, the
  // first pass asks for 100 words beside the current values; if that replaces the buffer, the
  // second assumes nothing held and asks for 400.
  for (Reuse reuse = ReuseFor(ctx, range);; reuse = {}) {
    uint32_t dataWords = format.wordsFromCurrent;
    for (const G1ArraySource& source : format.sources) {
      if (NeedsCopy(source, reuse)) dataWords += source.words * static_cast<uint32_t>(range.span);
    }
    const uint32_t generation = Hw(ctx).data->generation;
    if (ctx.layer->ReserveCommandSpace(ctx, packetWords, dataWords) == 0) return std::nullopt;
    // Testing the positions is enough, since attributes are not held without them.
    if (!reuse.positions || Hw(ctx).data->generation == generation) return reuse;
  }
}

// Stores the value once, with a stride of 0 so that all vertices read the same element. Components
// beyond currentCount stay zero.
void AddCurrentValue(LayerDataBuffer& data, ArrayPointerPacket& pointers, const G1ArraySource& source) {
  Vec4 value{};
  std::copy_n(source.array->currentPointer, source.array->currentCount, value.begin());
  pointers.Add(data.DeviceAddressOf(data.write), source.words, 0);
  data.write = G1GatherElements(data.write, &value, vertex_order::G1CopyFirstElement, source.words,
                                IsTexCoordSource(source.slot));
}

// Nothing is copied: the pointer is moved on to the range's first vertex. With first 10 and a
// stride of 16 bytes it moves by 160, and the packet gets a stride of 4 words.
void AddObjectBuffer(GlContext& ctx, ArrayPointerPacket& pointers, const G1ArraySource& source, uint32_t first) {
  const ArrayRecord& array = *source.array;
  const uint32_t stride = array.effectiveStride;
  pointers.Add(array.deviceAddress + first * stride, source.words, stride / kWordBytes);
  if (VideoMemoryRecord* memory = array.objectBuffer->videoRecord) KifAttachFence(*memory, KifCurrentFence(ctx));
}

ArrayPointerPacket UploadSources(GlContext& ctx, IndexRange range, Reuse reuse) {
  G1ArrayFormat& format = G1(ctx).draw.arrays;
  DataStreamState& stream = *Hw(ctx).data;
  LayerDataBuffer& data = *stream.current;

  ArrayPointerPacket pointers;
  for (G1ArraySource& source : format.sources) {
    if (source.origin == Origin::kCurrentValue) {
      AddCurrentValue(data, pointers, source);
    } else if (source.origin == Origin::kObjectBuffer) {
      AddObjectBuffer(ctx, pointers, source, range.minimum);
    } else {
      // Without a copy this still holds the address of the earlier upload, which the pointer
      // packet then uses again. With one, the address is taken before convert moves the write
      // position on.
      uint32_t& address = source.slot == kPositionSource ? format.positionAddress : source.address;
      if (NeedsCopy(source, reuse)) {
        address = data.DeviceAddressOf(data.write);
        data.write = source.convert(data.write, source.array->Element(range.minimum), static_cast<uint32_t>(range.span),
                                    source.array->effectiveStride);
      }
      pointers.Add(address, source.words, source.words);
    }
  }
  // What the next ReuseFor compares against; the range, the generation and the cleared flags have
  // to be updated together.
  format.uploaded = range;
  format.uploadGeneration = stream.generation;
  stream.VertexSourcesChanged = ctx.arrays->ArrayLayoutChanged = false;
  return pointers;
}

// So that the indices behind the head of the draw packet are aligned.
void PadForIndices(GlContext& ctx) {
  // Counts from the command buffer's start: if position and head come to 6 words, two fillers make
  // it 8. It adds at most three, which EmitPackets reserves.
  PacketWriter out = StreamWriter(ctx);
  while ((out.Position() - ctx.cursor->CommandBufferStart + kG1DrawHeadWords) % kIndexAlignmentWords != 0) {
    out.Put(kFillerWord);
  }
}

// True for 0, 1, 2, 0 and false for 0, 1, 2, 3. The search starts one before the end, so the last
// index does not find itself; the list must not be empty.
bool G1LastIndexRepeats(const IndexList& list) {
  return list.Visit(
      [](auto indices) { return std::find(indices.rbegin() + 1, indices.rend(), indices.back()) != indices.rend(); });
}

bool EmitPackets(GlContext& ctx, GLenum mode, IndexRange range, const IndexList* list) {
  const G1ArrayFormat& format = G1(ctx).draw.arrays;
  const auto vertices = static_cast<uint32_t>(list ? list->count : range.span);
  // An odd count is rounded up: 5 indices take 3 words.
  const uint32_t indexWords = list ? DivideRoundingUp(vertices, kIndicesPerWord) : 0;
  const uint32_t headWords =
      ArrayPointerPacket::Words(format.sources.size()) + (kIndexAlignmentWords - 1) + kG1DrawHeadWords;
  // Room for everything is made before the first word is written, so a failure leaves no partial
  // draw behind.
  const std::optional<Reuse> reuse = MakeRoom(ctx, range, headWords + indexWords);
  if (!reuse) return false;

  UploadSources(ctx, range, *reuse).Write(StreamWriter(ctx));
  PadForIndices(ctx);
  G1PutDrawHead(StreamWriter(ctx), format.vertexFormat, G1PrimitiveOf(mode),
                list ? g1::VertexWalk::kIndices : g1::VertexWalk::kArrays, vertices, indexWords);
  if (!list) return true;

  // The array pointers start at range.minimum, so the indices have to count from there: with a
  // minimum of 100, index 105 means element 5.
  CorePackIndices(StreamWriter(ctx).Skip(indexWords), *list, range.minimum);
  ctx.commands->PreferDirectWrites = true;
  if (G1LastIndexRepeats(*list)) WriteRegisters(ctx, wait_until::kRegister, wait_until::k3dIdle);
  return true;
}

}  // namespace

bool G1EmitArrayDraw(GlContext& ctx, GLenum mode, IndexRange range, const IndexList* list) {
  G1SetModeState(ctx, mode);
  const bool emitted = EmitPackets(ctx, mode, range, list);
  // Reached after a failure too, so the mode's state does not outlast the draw.
  G1RestoreModeState(ctx);
  return emitted;
}

}  // namespace zrv::gl
