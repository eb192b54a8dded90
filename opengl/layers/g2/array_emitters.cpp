/*
 * Copies position arrays, with or without normals, straight into the command stream between a
 * primitive's start and end. DrawArrays works out the space for the whole primitive first, flushes
 * at most once to get it, and otherwise replays the vertices through glBegin, an element loop and
 * glEnd. Elements are copied as three words without conversion, so the arrays must already have
 * that layout. The multi-draw forms repeat this for each usable entry of their lists.
 */
#include "opengl/layers/g2/array_emitters.h"

#include <cstring>

#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/primitive_codes.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_buffer.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kVectorWords = 3;
constexpr uint32_t kVectorBytes = kVectorWords * kWordBytes;
constexpr uint32_t kStartAndEndWords = 2 * PacketWords(1);

const std::byte* Element(const GlContext& ctx, uint32_t slot, int64_t index) {
  return ctx.arrays->ArrayRecords[slot].Element(index);
}

void WriteVector(PacketWriter& out, const std::byte* element) {
  std::memcpy(out.Skip(kVectorWords), element, kVectorBytes);
}

bool NormalsAllEqual(const GlContext& ctx, int64_t first, int64_t count) {
  // Needs at least one vertex, since the first normal is the reference. The comparison is
  // bytewise, so 0.0 and -0.0 count as different, which merely leads to the longer form. A single
  // vertex compares as equal.
  const std::byte* normal = Element(ctx, kNormalArray, first);
  for (int64_t i = first + 1; i < first + count; ++i) {
    if (std::memcmp(Element(ctx, kNormalArray, i), normal, kVectorBytes) != 0) return false;
  }
  return true;
}

void WritePositions(GlContext& ctx, PacketWriter& out, int64_t first, int64_t count) {
  // The header carries the number of data words, so four vertices announce 12. The narrowing is
  // sound because DrawArrays has checked the size against kMaxPacketDataWords.
  out.Put(CommandHeader(kPositionRun, static_cast<uint32_t>(kVectorWords * count)));
  for (int64_t i = first; i < first + count; ++i) WriteVector(out, Element(ctx, kVertexArray, i));
}

void WriteNormalsAndPositions(GlContext& ctx, PacketWriter& out, int64_t first, int64_t count) {
  out.Put(CommandHeader(kNormalPositionRun, static_cast<uint32_t>(2 * kVectorWords * count)));
  for (int64_t i = first; i < first + count; ++i) {
    WriteVector(out, Element(ctx, kNormalArray, i));
    WriteVector(out, Element(ctx, kVertexArray, i));
  }
}

// A primitive larger than a whole stream goes through the immediate entries instead.
template <bool kNormals>
void DrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  // Has to precede the sizes below, where a negative count would turn into a huge unsigned number.
  if (count <= 0) return;
  constexpr uint32_t kWordsPerVertex = kNormals ? 2 * kVectorWords : kVectorWords;
  // The 2 covers the larger of the two forms with normals. One vertex with a shared normal takes
  // two headers, three normal words and three position words, 8 in all, which equals 6 + 2; from
  // two vertices on, the interleaved form is within the sum too.
  const uint64_t words = uint64_t{kWordsPerVertex} * count + kStartAndEndWords + (kNormals ? 2 : 1);
  const bool fits = uint64_t{kWordsPerVertex} * count <= kMaxPacketDataWords;
  // A flush helps only if the data fits in one packet, so larger primitives go on without it.
  // Space is tested again afterwards.
  if (fits && ctx.commands->FreeDwords() < words) KifFlushCommandBuffer(ctx);
  if (!fits || ctx.commands->FreeDwords() < words) {
    ctx.immediate->glBegin(mode);
    // The end is computed in 64 bits, so a large first plus count does not overflow.
    CoreArrayElementLoops[kNormals ? kLoopNormal : 0](ctx, first, int64_t{first} + count);
    ctx.immediate->glEnd();
    return;
  }

  PacketWriter out = StreamWriter(ctx);
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  if constexpr (kNormals) {
    if (NormalsAllEqual(ctx, first, count)) {
      // A shared normal is set once ahead of the positions, which saves three words for every
      // further vertex.
      out.Put(RegistersHeader(kNormal, kVectorWords));
      WriteVector(out, Element(ctx, kNormalArray, first));
      WritePositions(ctx, out, first, count);
    } else {
      WriteNormalsAndPositions(ctx, out, first, count);
    }
  } else {
    WritePositions(ctx, out, first, count);
  }
  out.Write(kPrimitiveEnd, 0u);
}

template <bool kNormals>
void MultiDrawArrays(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    // An empty entry or one with a negative start is passed over, and the rest of the list is
    // still drawn.
    if (counts[i] > 0 && firsts[i] >= 0) DrawArrays<kNormals>(ctx, mode, firsts[i], counts[i]);
  }
}

}  // namespace

void G2DrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawArrays<false>(ctx, mode, first, count);
}

void G2DrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawArrays<true>(ctx, mode, first, count);
}

void G2MultiDrawArraysPosition(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                               GLsizei primitives) {
  MultiDrawArrays<false>(ctx, mode, firsts, counts, primitives);
}

void G2MultiDrawArraysPositionNormal(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                     GLsizei primitives) {
  MultiDrawArrays<true>(ctx, mode, firsts, counts, primitives);
}

}  // namespace zrv::gl
