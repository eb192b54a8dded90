// The packets with which the third generation draws vertices that the engine fetches itself: inline stream data, the
// stream-format packet, the stream draw with its batches, and the runs of packet images kept in video memory.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "common/bit_field.h"
#include "opengl/layers/common/packet_codes.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/g3/draw/array_streams.h"
#include "opengl/layers/g3/registers.h"

namespace zrv::gl {

struct GlContext;

namespace g3 {

inline constexpr Register kStreamFormat = vertex_format::kStreamFormat;
inline constexpr Register kRunPackets = packet_images::kRun;  // The engine address of a packet image, then its length.
inline constexpr Opcode kStreamDraw{0x34};

inline constexpr uint32_t kStreamDrawMaxVertices = 0xFFFC;
inline constexpr uint32_t kRunMaxWords = 0x7FFFFF;

// The vertex control word of the stream draw and of the array renderers' draws.
namespace stream_draw {
using Code = BitField<3, 0>;
inline constexpr uint32_t kIndexed = 0x10;
inline constexpr uint32_t kInOrder = 0x20;
using LongIndices = Bit<11>;  // Of an indexed draw: the indices are 32 bits wide.
using Count = BitField<31, 16>;
}  // namespace stream_draw

// The array renderers' packets: the streams' descriptors, a draw of the vertices in the order of the streams (a zero
// word, then the control word), and a draw of the vertices that the index buffer after it names.
inline constexpr Opcode kLoadVertexArrays = Opcode::kSetArrayPointers;
inline constexpr Opcode kDrawVertexList = Opcode::kDrawArrays;
inline constexpr Opcode kDrawIndexed{0x36};
inline constexpr Opcode kIndexBuffer{0x33};

// The index buffer's first word, and where its data lies.
namespace index_buffer {
inline constexpr uint32_t kFixedBits = 0x80000810;
using Offset = BitField<18, 16>;  // the index data's word within its 32-byte block
inline constexpr uint32_t kBlockBytes = 32;
}  // namespace index_buffer

// The first data word of the stream-format packet.
namespace stream_format {
using Streams = BitField<5, 0>;
inline constexpr uint32_t kUpperOnes = 0xFFFF0000;
inline constexpr uint32_t kMoreFollow = 0x40;  // Further draws with the same format follow.
}  // namespace stream_format

// A stream's 16-bit size entry: the words of an element, and the stride in words (0: every vertex reads one element).
namespace stream_size {
using ElementWords = BitField<5, 0>;
using StrideWords = BitField<15, 8>;
}  // namespace stream_size
constexpr uint16_t StreamSizeEntry(uint32_t elementWords, uint32_t strideBytes) {
  return static_cast<uint16_t>(stream_size::ElementWords::Encode(elementWords) |
                               stream_size::StrideWords::Encode(strideBytes / kWordBytes));
}

// Words of the stream-format packet's data after its first word, for that many streams.
constexpr uint32_t StreamFormatWords(uint32_t streams) { return streams + (streams + 1) / 2; }

uint16_t StreamSize(const StreamFormatImage& image, uint32_t stream);
void SetStreamSize(StreamFormatImage& image, uint32_t stream, uint16_t entry);
uint32_t& StreamAddress(StreamFormatImage& image, uint32_t stream);

// The primitive code of a GL mode, GL_POINTS to GL_POLYGON.
uint32_t StreamPrimitiveCode(GLenum mode);

}  // namespace g3

// Copies the words into the command buffer as data that the engine skips, and answers the engine address of the
// first of them; 0 when the buffer cannot hold them even empty.
uint32_t G3EmitInlineStreamData(GlContext& ctx, std::span<const uint32_t> words);

// The stream-format packet from the context's image. The caller has made room for it.
void G3EmitStreamFormatPacket(GlContext& ctx, bool more);

// Draws `count` vertices of the streams in order (no indices), or the listed 16-bit indices each plus `base`, in as
// many packets as the buffer and the packet's count take; a strip's batches share the vertices that carry it on, and
// every batch of a fan or polygon begins with its first vertex. False, with nothing written, for a draw that batches
// cannot make: a fan, polygon or line loop of more vertices than one packet draws in order, or an index that `base`
// would carry past 16 bits.
bool G3EmitStreamDraw(GlContext& ctx, GLenum mode, uint32_t base, uint32_t count, const uint16_t* indices);

// Writes the current value of every stream that takes one inline, after a flush has left the old copies behind.
void G3ReemitInlineStreams(GlContext& ctx);

// Has the engine run `words` words of a packet image from video memory, in runs that end in front of a packet.
void G3EmitIndirectPackets(GlContext& ctx, uint32_t engineAddress, uint64_t words, const uint32_t* image);

// The last packet header of the image at or before `position`; the image holds register packets only, so the headers
// are found by walking from its start.
const uint32_t* G3FindPacketBoundary(const uint32_t* image, const uint32_t* position);

}  // namespace zrv::gl
