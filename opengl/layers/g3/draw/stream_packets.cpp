/*
 * Writes draw packets for vertices that the engine fetches from streams, splitting what one packet
 * or the command buffer cannot take. A draw comes in through G3EmitStreamDraw, which picks the
 * in-order or the indexed path. Both read the context's stream-format image and expect its format
 * packet to be in the buffer already; they send it again after a flush or, in order, when a batch
 * has moved the addresses. A flush also makes new copies of the inline values, which changes
 * addresses in the image, so the format packet has to follow those copies.
 */
#include "opengl/layers/g3/draw/stream_packets.h"

#include <algorithm>
#include <array>
#include <bit>

#include "opengl/context/context.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/inline_values.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/registers.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/command_cursor.h"

namespace zrv::gl {
namespace g3 {
namespace {

// Two streams share three words: their size entries in one, then the even stream's address, then
// the odd one's. Stream 5 is in pair 2, so its size is the high half of word 6 and its address is
// word 8.
uint32_t PairWord(uint32_t stream) { return stream / 2 * 3; }
uint32_t HalfShift(uint32_t stream) { return stream % 2 * streams::kHighHalf; }

}  // namespace

uint16_t StreamSize(const StreamFormatImage& image, uint32_t stream) {
  return static_cast<uint16_t>(image.words[PairWord(stream)] >> HalfShift(stream));
}

void SetStreamSize(StreamFormatImage& image, uint32_t stream, uint16_t entry) {
  streams::SetStreamHalf(image.words[PairWord(stream)], stream, entry);
}

uint32_t& StreamAddress(StreamFormatImage& image, uint32_t stream) {
  return image.words[PairWord(stream) + 1 + stream % 2];
}

// The mode indexes the table unchecked, so it must already be a valid primitive mode.
uint32_t StreamPrimitiveCode(GLenum mode) { return kPrimitiveCodes[mode]; }

}  // namespace g3

using namespace g3;

namespace {

StreamFormatImage& Image(GlContext& ctx) { return G3(ctx).arrayStreams->image; }

// Room for `words`, after a flush if need be; a flush sends the inline values and the format again.
bool MakeStreamRoom(GlContext& ctx, size_t words, bool& formatNeeded) {
  if (ctx.cursor->FreeDwords() >= words) return true;
  KifFlushCommandBuffer(ctx);
  // This rewrites the inline streams' addresses in the image, so a format packet written earlier
  // no longer matches. The flag is only ever set here; clearing it is left to the caller.
  G3ReemitInlineStreams(ctx);
  formatNeeded = true;
  return ctx.cursor->FreeDwords() >= words;
}

uint32_t FormatPacketWords(const GlContext& ctx) {
  return PacketWords(1 + StreamFormatWords(G3(ctx).arrayStreams->image.streams));
}

// The control word, then `entries` 16-bit indices two to a word, the first in the low half.
template <typename EntryOf>
void WriteDraw(GlContext& ctx, uint32_t control, uint32_t entries, EntryOf entryOf) {
  PacketWriter out = StreamWriter(ctx);
  const uint32_t indexWords = (entries + 1) / 2;
  out.Put(CommandHeader(kStreamDraw, 1 + indexWords), control);
  uint32_t* words = out.Skip(indexWords);
  for (uint32_t i = 0; i < indexWords; ++i) {
    // An odd count leaves the last high half zero: 5 entries take 3 index words, and the header
    // counts 4 with the control word.
    const uint32_t high = 2 * i + 1 < entries ? entryOf(2 * i + 1) : 0;
    // The low entry is not masked, so one above 16 bits would spill into its neighbour;
    // G3EmitStreamDraw rejects such indices beforehand.
    words[i] = entryOf(2 * i) | high << 16;
  }
}

void WriteInOrderDraw(GlContext& ctx, uint32_t code, uint32_t count) {
  WriteDraw(ctx, code | stream_draw::kInOrder | stream_draw::Count::Encode(count), 0, [](uint32_t) { return 0u; });
}

bool DrawInOrder(GlContext& ctx, GLenum mode, uint32_t count) {
  const uint32_t code = StreamPrimitiveCode(mode);
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  bool formatNeeded = false;
  if (count <= kStreamDrawMaxVertices) {
    MakeStreamRoom(ctx, PacketWords(1), formatNeeded);
    if (formatNeeded) {
      MakeStreamRoom(ctx, FormatPacketWords(ctx) + PacketWords(1), formatNeeded);
      G3EmitStreamFormatPacket(ctx, false);
    }
    WriteInOrderDraw(ctx, code, count);
    return true;
  }
  // Later batches cannot reach back to the first vertex once the streams have moved on.
  if (shape.anchored) return false;

  StreamFormatImage& image = Image(ctx);
  for (uint32_t remaining = count; remaining > 0;) {
    MakeStreamRoom(ctx, FormatPacketWords(ctx) + PacketWords(1), formatNeeded);
    if (formatNeeded) G3EmitStreamFormatPacket(ctx, false);
    const uint32_t batch = std::min(remaining, kStreamDrawMaxVertices);
    WriteInOrderDraw(ctx, code, batch);
    remaining -= batch;
    // Leaving before the overlap is added back is what ends the loop; otherwise the shared
    // vertices would be drawn again without end.
    if (remaining == 0) break;
    remaining += shape.overlap;
    // With an overlap of 1, 100000 vertices go as 65532 and then 34469, the second batch starting
    // at vertex 65531. The full batch is a multiple of 2, 3 and 4, so separate lines, triangles
    // and quads are never cut.
    const uint32_t advanced = batch - shape.overlap;
    for (uint32_t s = 0; s < image.streams; ++s) {
      // A stream whose single element serves every vertex has stride 0 and stays where it is. The
      // image keeps the moved addresses after the draw.
      StreamAddress(image, s) += advanced * stream_size::StrideWords::Get(StreamSize(image, s)) * kWordBytes;
    }
    formatNeeded = true;
  }
  return true;
}

void DrawIndexed(GlContext& ctx, GLenum mode, uint32_t base, uint32_t count, const uint16_t* indices) {
  const PrimitiveShape& shape = PrimitiveCheckTable[mode];
  const auto indexed = [](uint32_t code, uint32_t entries) {
    return code | stream_draw::kIndexed | stream_draw::Count::Encode(entries);
  };
  bool formatNeeded = false;
  const uint32_t whole = PacketWords(1 + (count + 1) / 2);
  if (ctx.cursor->FreeDwords() < whole && ctx.cursor->HoldsDrawing()) {
    KifFlushCommandBuffer(ctx);
    G3ReemitInlineStreams(ctx);
    MakeStreamRoom(ctx, FormatPacketWords(ctx), formatNeeded);
    G3EmitStreamFormatPacket(ctx, false);
  }
  if (ctx.cursor->FreeDwords() >= whole && count <= kStreamDrawMaxVertices) {
    WriteDraw(ctx, indexed(StreamPrimitiveCode(mode), count), count, [&](uint32_t i) { return indices[i] + base; });
    return;
  }

  // A loop goes as a strip that its last batch closes; every batch of a fan or polygon after the first begins with
  // the first index again, so that no triangle is lost or drawn twice.
  const bool loop = mode == GL_LINE_LOOP;
  const uint32_t code = StreamPrimitiveCode(loop ? GL_LINE_STRIP : mode);
  const uint32_t extra = shape.anchored ? 1 : 0;
  // Lines need no unit of their own: without the extra entry, both limits on a batch below are
  // even, which also keeps a strip's batches even.
  const uint32_t unit = mode == GL_TRIANGLES ? 3 : mode == GL_QUADS ? 4 : 1;
  constexpr uint32_t kBatchFloorWords = 8;
  formatNeeded = false;
  for (uint32_t position = 0, remaining = count; remaining > 0;) {
    MakeStreamRoom(ctx, FormatPacketWords(ctx) + kBatchFloorWords, formatNeeded);
    if (formatNeeded) G3EmitStreamFormatPacket(ctx, false);
    formatNeeded = false;
    // The header and control word cost four 16-bit halves, and the extra entry is held back for
    // the repeated first index. The floor of 8 free words thus still gives at least 11 entries.
    const uint64_t room = 2 * uint64_t{ctx.cursor->FreeDwords()} - 4 - extra;
    uint32_t size = static_cast<uint32_t>(std::min<uint64_t>(room, kStreamDrawMaxVertices - extra));
    size -= size % unit;
    const bool last = size >= remaining;
    if (last) size = remaining;
    // With an overlap of 1, a first fan batch of 11 moves the position to 10, and the next batch
    // reads entries 0, 10, 11 and so on.
    const uint32_t lead = shape.anchored && !loop && position > 0 ? 1 : 0;
    const uint32_t closing = loop && last ? 1 : 0;
    WriteDraw(ctx, indexed(code, lead + size + closing), lead + size + closing, [&](uint32_t i) {
      // The entry before the list part (a fan's lead) and the one after it (a loop's closing) both
      // fall through to the first index.
      const bool fromList = i >= lead && i < lead + size;
      return (fromList ? indices[position + i - lead] : indices[0]) + base;
    });
    remaining -= size;
    if (remaining == 0) break;
    remaining += shape.overlap;
    position += size - shape.overlap;
  }
}

}  // namespace

uint32_t G3EmitInlineStreamData(GlContext& ctx, std::span<const uint32_t> words) {
  const size_t packetWords = PacketWords(words.size());
  if (ctx.cursor->FreeDwords() < packetWords) {
    KifFlushCommandBuffer(ctx);
    // The flush comes before any position is taken, since the answered address is an offset into
    // the current buffer.
    if (ctx.cursor->FreeDwords() < packetWords) return 0;
  }
  PacketWriter out = StreamWriter(ctx);
  out.Put(CommandHeader(Opcode::kNop, static_cast<uint32_t>(words.size())));
  const uint32_t* data = out.Position();
  out.PutWords(words);
  return ctx.commands->CommandBufferGpuAddress +
         static_cast<uint32_t>((data - ctx.cursor->CommandBufferStart) * kWordBytes);
}

void G3EmitStreamFormatPacket(GlContext& ctx, bool more) {
  const StreamFormatImage& image = Image(ctx);
  const uint32_t words = StreamFormatWords(image.streams);
  PacketWriter out = StreamWriter(ctx);
  out.Put(RegistersHeader(kStreamFormat, 1 + words), stream_format::Streams::Encode(image.streams) |
                                                         stream_format::kUpperOnes |
                                                         (more ? stream_format::kMoreFollow : 0));
  // Only the words in use go out: three streams take 5, as the last pair then has no second
  // address.
  out.PutWords(std::span(image.words).first(words));
}

bool G3EmitStreamDraw(GlContext& ctx, GLenum mode, uint32_t base, uint32_t count, const uint16_t* indices) {
  // This must come first, because the maximum of an empty index list below could not be
  // dereferenced.
  if (count == 0) return true;
  if (indices == nullptr) return DrawInOrder(ctx, mode, count);
  // The sum is made in 64 bits so that a large base cannot wrap round and pass the test.
  if (*std::max_element(indices, indices + count) + uint64_t{base} > kLargestShortIndex) return false;
  DrawIndexed(ctx, mode, base, count, indices);
  return true;
}

void G3ReemitInlineStreams(GlContext& ctx) {
  ArrayStreams& streams = *G3(ctx).arrayStreams;
  for (uint32_t i = 0; i < streams.inlineCount; ++i) {
    const InlineStream& stream = streams.inlineStreams[i];
    const InlineValue value = G3InlineValueOf(ctx, stream.kind);
    StreamAddress(streams.image, stream.stream) = G3EmitInlineStreamData(ctx, value.Words());
  }
}

void G3EmitIndirectPackets(GlContext& ctx, uint32_t engineAddress, uint64_t words, const uint32_t* image) {
  const uint32_t* const start = image;
  while (words > kRunMaxWords) {
    ReservePackets(ctx, PacketWords(2) * (words / kRunMaxWords + 3));
    // More words remain than one run takes, so the word at this position still belongs to the
    // image and can be read as a header. If the last header lies at word 8388600, that is the
    // run's length, and the engine address moves on by four times as many bytes.
    const uint32_t* cut = G3FindPacketBoundary(start, image + kRunMaxWords);
    const auto run = static_cast<uint32_t>(cut - image);
    StreamWriter(ctx).Write(kRunPackets, engineAddress, run);
    engineAddress += run * kWordBytes;
    image = cut;
    words -= run;
  }
  if (words > 0) ReservePackets(ctx, PacketWords(2)).Write(kRunPackets, engineAddress, static_cast<uint32_t>(words));
}

const uint32_t* G3FindPacketBoundary(const uint32_t* image, const uint32_t* position) {
  const uint32_t* header = image;
  // For packets of 3 and 4 words, position 5 answers the header at word 3, while position 7
  // answers word 7 itself. `image` must point at a header, or data words would be taken for packet
  // lengths.
  for (const uint32_t* next = image; next <= position;) {
    header = next;
    next += PacketWords(CommandPacketHeader::CountLessOne::Get(*next) + 1);
  }
  return header;
}

}  // namespace zrv::gl
