#include "opengl/layers/g3/draw/stream_renderers.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "opengl/context/context.h"
#include "opengl/kernel/device/filler_packets.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/captured_primitive.h"
#include "opengl/layers/g3/draw/stream_layout.h"
#include "opengl/layers/g3/draw/stream_packets.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kBurstWords = kBurstBytes / kWordBytes;
// The stream-control words, the array packet of 16 inputs, its padding and the largest draw packets.
constexpr uint32_t kCommandWords = 2 * (kMaxArrayStreams / 2 + 1) + 2 + 24 + 4 + 8;
// What a fresh buffer's full state and the drawing that the buffer must still take leave of it.
constexpr uint32_t kBufferKeptWords = 2048;

uint32_t DescriptorWords(uint32_t inputs) { return inputs + (inputs + 1) / 2; }

uint32_t EngineAddress(const GlContext& ctx, const uint32_t* word) {
  return ctx.commands->CommandBufferGpuAddress +
         static_cast<uint32_t>((word - ctx.cursor->CommandBufferStart) * kWordBytes);
}

// Data that the engine skips over, beginning on a burst, with room for `commandWords` behind it. Answers the data's
// first word; nothing when an empty buffer cannot hold it.
uint32_t* ReserveStream(GlContext& ctx, uint64_t dataWords, uint32_t commandWords) {
  const uint64_t total = 1 + kBurstWords + dataWords + commandWords;
  if (dataWords + kBurstWords > (1u << 14)) return nullptr;  // more than a packet's count holds
  if (ctx.cursor->FreeDwords() < total) {
    KifFlushCommandBuffer(ctx);
    if (ctx.cursor->FreeDwords() < total) return nullptr;
  }
  PacketWriter out = StreamWriter(ctx);
  uint32_t* header = out.Skip(1);
  uint32_t pad = 0;
  while ((EngineAddress(ctx, header + 1 + pad) % kBurstBytes) != 0) ++pad;
  *header = CommandHeader(Opcode::kNop, static_cast<uint32_t>(pad + dataWords));
  for (uint32_t i = 0; i < pad; ++i) out.Put(kFillerWord);
  return out.Skip(dataWords);
}

template <typename Source, typename Convert>
uint32_t* CopyFloats(uint32_t* out, const std::byte* element, int32_t stride, uint32_t count, uint32_t components,
                     Convert convert) {
  for (uint32_t v = 0; v < count; ++v, element += stride) {
    for (uint32_t c = 0; c < components; ++c) {
      Source value;
      std::memcpy(&value, element + c * sizeof(Source), sizeof value);
      *out++ = std::bit_cast<uint32_t>(convert(value));
    }
  }
  return out;
}

// Small integers go packed as the engine reads them: four bytes, or two shorts, to a word.
template <typename Source>
uint32_t* CopyPacked(uint32_t* out, const std::byte* element, int32_t stride, uint32_t count, uint32_t components,
                     uint32_t words) {
  for (uint32_t v = 0; v < count; ++v, element += stride) {
    std::memset(out, 0, words * kWordBytes);
    std::memcpy(out, element, components * sizeof(Source));
    out += words;
  }
  return out;
}

uint32_t* CopyElements(uint32_t* out, const StreamInput& input, const std::byte* element, int32_t stride,
                       uint32_t count) {
  const uint32_t n = input.components;
  const auto same = [](auto value) { return static_cast<float>(value); };
  switch (input.type) {
    case GL_BYTE: return CopyPacked<int8_t>(out, element, stride, count, n, input.elementWords);
    case GL_UNSIGNED_BYTE: return CopyPacked<uint8_t>(out, element, stride, count, n, input.elementWords);
    case GL_SHORT: return CopyPacked<int16_t>(out, element, stride, count, n, input.elementWords);
    case GL_UNSIGNED_SHORT: return CopyPacked<uint16_t>(out, element, stride, count, n, input.elementWords);
    case GL_INT:
      return input.normalized
                 ? CopyFloats<int32_t>(out, element, stride, count, n,
                                       [](int32_t v) { return std::max(static_cast<float>(v) / 2147483647.0f, -1.0f); })
                 : CopyFloats<int32_t>(out, element, stride, count, n, same);
    case GL_UNSIGNED_INT:
      return input.normalized ? CopyFloats<uint32_t>(out, element, stride, count, n,
                                                     [](uint32_t v) { return static_cast<float>(v / 4294967295.0); })
                              : CopyFloats<uint32_t>(out, element, stride, count, n, same);
    case GL_DOUBLE: return CopyFloats<double>(out, element, stride, count, n, same);
    default: return CopyFloats<float>(out, element, stride, count, n, same);
  }
}

// Copies the range of every input into the stream and answers the input's engine addresses.
std::array<uint32_t, kMaxArrayStreams> CopyInputs(GlContext& ctx, uint32_t* data) {
  const StreamLayout& layout = G3(ctx).arrayStreams->layout;
  std::array<uint32_t, kMaxArrayStreams> addresses{};
  uint32_t* out = data;
  for (uint32_t i = 0; i < layout.count; ++i) {
    const StreamInput& input = layout.inputs[i];
    addresses[i] = EngineAddress(ctx, out);
    if (input.constant) {
      std::memcpy(out, input.current, input.elementWords * kWordBytes);
      out += input.elementWords;
      continue;
    }
    const ArrayRecord& record = ctx.arrays->ArrayRecords[input.slot];
    out = CopyElements(out, input, record.Element(layout.rangeFirst), record.effectiveStride, layout.rangeCount);
  }
  return addresses;
}

// The engine's arrays: pairs of inputs share a word of their two controls, which their addresses follow. The draw
// packet that follows begins on 16 bytes unless the caller leaves out the padding.
enum class Padding : bool { kNone, kTo16Bytes };
void WriteArrays(GlContext& ctx, const std::array<uint32_t, kMaxArrayStreams>& addresses,
                 Padding padding = Padding::kTo16Bytes) {
  const StreamLayout& layout = G3(ctx).arrayStreams->layout;
  const uint32_t n = layout.count;
  PacketWriter out = StreamWriter(ctx);
  out.Put(CommandHeader(kLoadVertexArrays, 1 + DescriptorWords(n)), n);
  for (uint32_t i = 0; i < n; i += 2) {
    const auto controlOf = [&](uint32_t k) {
      const StreamInput& input = layout.inputs[k];
      const uint32_t stride = input.constant ? 0 : input.elementWords;
      return input.elementWords | stride << 8;
    };
    const uint32_t high = i + 1 < n ? controlOf(i + 1) : 0;
    out.Put(controlOf(i) | high << 16, addresses[i]);
    if (i + 1 < n) out.Put(addresses[i + 1]);
  }
  if (padding == Padding::kNone) return;
  for (uint32_t i = 0; i < 3; ++i) out.Put(kFillerWord);
  while ((EngineAddress(ctx, out.Position()) % 16) != 0) out.Put(kFillerWord);
}

// The draw packet of vertices in list order, and of indexed ones with their index buffer.
constexpr uint32_t kVertexListDrawWords = 3;
constexpr uint32_t kIndexedDrawWords = 6;

void PutVertexListDraw(GlContext& ctx, uint32_t control) {
  PacketWriter out = StreamWriter(ctx);
  G3RecordCapturedRange(ctx, out.Position(), kVertexListDrawWords, CommandRecordKind::kStreamDraw);
  out.Put(CommandHeader(kDrawVertexList, 2), uint32_t{0}, control);
}

// The indexed draw of the streams, then the index buffer that completes it: the indices lie some words into a 32-byte
// block at `address`, which keeps the low bits of an address inside a word.
void WriteIndexedDraw(GlContext& ctx, GLenum mode, uint32_t count, bool wide, uint32_t address, uint32_t indexWords) {
  const uint32_t offset = address % index_buffer::kBlockBytes / kWordBytes;
  const uint32_t control = StreamPrimitiveCode(mode) | stream_draw::kIndexed | stream_draw::LongIndices::Encode(wide) |
                           stream_draw::Count::Encode(count);
  PacketWriter out = StreamWriter(ctx);
  G3RecordCapturedRange(ctx, out.Position(), kIndexedDrawWords, CommandRecordKind::kStreamDraw);
  out.Put(CommandHeader(kDrawIndexed, 1), control);
  out.Put(CommandHeader(kIndexBuffer, 3), index_buffer::kFixedBits | index_buffer::Offset::Encode(offset),
          address & ~(index_buffer::kBlockBytes - kWordBytes), indexWords + offset);
}

// Reserves the stream, copies the vertices, and points the engine at them; the data pointer behind the vertices, or
// null.
uint32_t* PrepareStream(GlContext& ctx, uint64_t dataWords, uint32_t** dataEnd) {
  const uint64_t rounded = (dataWords + kBurstWords - 1) / kBurstWords * kBurstWords;
  uint32_t* data = ReserveStream(ctx, rounded, kCommandWords);
  if (data == nullptr) return nullptr;
  *dataEnd = data + rounded;
  return data;
}

}  // namespace

uint64_t G3StreamCapacity(const GlContext& ctx) {
  const auto words = static_cast<uint64_t>(ctx.cursor->CommandBufferLimit - ctx.cursor->CommandBufferStart);
  return words > kBufferKeptWords + kCommandWords ? (words - kBufferKeptWords - kCommandWords) * kWordBytes : 0;
}

bool G3StreamDrawArrays(GlContext& ctx, GLenum mode, uint32_t count) {
  StreamLayout& layout = G3(ctx).arrayStreams->layout;
  uint32_t* end = nullptr;
  uint32_t* data = PrepareStream(ctx, layout.indexOffset, &end);
  if (data == nullptr) return false;
  const std::array<uint32_t, kMaxArrayStreams> addresses = CopyInputs(ctx, data);
  std::fill(data + layout.indexOffset, end, 0u);
  G3EmitArrayStreamControl(ctx);
  WriteArrays(ctx, addresses);
  const uint32_t control = StreamPrimitiveCode(mode) | stream_draw::kInOrder | stream_draw::Count::Encode(count);
  PutVertexListDraw(ctx, control);
  return true;
}

bool G3StreamDrawStaged(GlContext& ctx, GLenum mode, uint32_t count, std::span<const StagedStream> streams) {
  if (streams.empty() || streams.size() > kMaxArrayStreams || count == 0 || count > stream_draw::Count::kMax) {
    return false;
  }
  uint64_t dataWords = 0;
  for (const StagedStream& stream : streams) dataWords += stream.components * (stream.order != nullptr ? count : 1);
  uint32_t* end = nullptr;
  uint32_t* data = PrepareStream(ctx, dataWords, &end);
  if (data == nullptr) return false;

  // The stream control and the descriptors are made from a layout of the staged attributes, in place of the arrays'
  // for the length of the draw.
  StreamLayout& arrays = G3(ctx).arrayStreams->layout;
  const StreamLayout kept = arrays;
  StreamLayout staged;
  std::array<uint32_t, kMaxArrayStreams> addresses{};
  uint32_t* out = data;
  for (const StagedStream& stream : streams) {
    StreamInput& input = staged.inputs[staged.count];
    input.kind = stream.kind;
    input.unit = stream.unit;
    input.constant = stream.order == nullptr;
    input.components = stream.components;
    input.elementWords = stream.components;
    addresses[staged.count++] = EngineAddress(ctx, out);
    const uint32_t elements = input.constant ? 1 : count;
    for (uint32_t v = 0; v < elements; ++v) {
      const Vec4& element = stream.elements[input.constant ? 0 : stream.order[v]];
      for (uint32_t c = 0; c < stream.components; ++c) *out++ = std::bit_cast<uint32_t>(element[c]);
    }
  }
  std::fill(out, end, 0u);
  arrays = staged;
  G3EmitArrayStreamControl(ctx);
  WriteArrays(ctx, addresses);
  arrays = kept;
  G3(ctx).streamLayoutChanged[0] = true;
  const uint32_t control = StreamPrimitiveCode(mode) | stream_draw::kInOrder | stream_draw::Count::Encode(count);
  PutVertexListDraw(ctx, control);
  return true;
}

bool G3StreamDrawElements(GlContext& ctx, GLenum mode, const IndexList& indices) {
  StreamLayout& layout = G3(ctx).arrayStreams->layout;
  if (indices.count > stream_draw::Count::kMax) return false;
  const bool wide = layout.indices32;
  const uint64_t indexWords = wide ? indices.count : (indices.count + 1) / 2;
  uint32_t* end = nullptr;
  uint32_t* data = PrepareStream(ctx, layout.indexOffset + indexWords, &end);
  if (data == nullptr) return false;
  const std::array<uint32_t, kMaxArrayStreams> addresses = CopyInputs(ctx, data);
  uint32_t* indexData = data + layout.indexOffset;
  uint32_t* after = wide ? CoreCopyIndices32(indexData, indices, layout.rangeFirst)
                         : CorePackIndices(indexData, indices, layout.rangeFirst);
  std::fill(after, end, 0u);
  G3EmitArrayStreamControl(ctx);
  WriteArrays(ctx, addresses);

  WriteIndexedDraw(ctx, mode, static_cast<uint32_t>(indices.count), wide, EngineAddress(ctx, indexData),
                   static_cast<uint32_t>(indexWords));
  return true;
}

bool G3StreamDrawElementArray(GlContext& ctx, GLenum mode, uint32_t count, GLenum type, uint32_t address) {
  StreamLayout& layout = G3(ctx).arrayStreams->layout;
  if (count > stream_draw::Count::kMax) return false;
  uint32_t* end = nullptr;
  uint32_t* data = PrepareStream(ctx, layout.indexOffset, &end);
  if (data == nullptr) return false;
  const std::array<uint32_t, kMaxArrayStreams> addresses = CopyInputs(ctx, data);
  std::fill(data + layout.indexOffset, end, 0u);
  G3EmitArrayStreamControl(ctx);
  WriteArrays(ctx, addresses, Padding::kNone);
  // Short indices that begin inside a word reach into the words that their halves fall in, and no further.
  const bool wide = type != GL_UNSIGNED_SHORT;
  const uint32_t inWord = address % kWordBytes;
  const uint32_t indexWords = wide ? count : (inWord + 2 * count + kWordBytes - 1) / kWordBytes;
  WriteIndexedDraw(ctx, mode, count, wide, address, indexWords);
  return true;
}

}  // namespace zrv::gl
