/*
 * Copies float positions, with or without float normals, from the arrays into the command stream
 * as one primitive. DrawArrays first makes sure that the whole primitive fits, flushing once if
 * needed, and otherwise hands it to the immediate entries. It then writes the begin packet, the
 * vertex data and the end packet through a local cursor, so nothing between them may flush. The
 * list form runs the same path once for each accepted pair.
 */
#include "opengl/layers/g2/draw/array_emitters.h"

#include <cstring>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kVectorWords = 3;
constexpr uint32_t kVectorBytes = kVectorWords * kWordBytes;
// The kTclPrimitive packet that opens a draw and the kPrimitiveEnd packet that closes it, one data
// word apiece.
constexpr uint32_t kStartAndEndWords = 2 * PacketWords(1);

// Where the elements of one array lie, read once a draw: the stream's words may alias the array records, so the loops
// must not reach them through the context.
struct Source {
  Source(const GlContext& ctx, uint32_t slot)
      : base(ctx.arrays->ArrayRecords[slot].pointer), stride(ctx.arrays->ArrayRecords[slot].effectiveStride) {}
  const std::byte* Element(int64_t index) const { return base + index * stride; }
  const std::byte* base;
  ptrdiff_t stride;
};

// Copies bytes rather than floats, so the element need not be aligned and its bits arrive
// unchanged.
void WriteVector(PacketWriter& out, const std::byte* element) {
  std::memcpy(out.Skip(kVectorWords), element, kVectorBytes);
}

// Compares bit patterns, so 0.0 and -0.0 count as different and merely cost the longer form. A
// single vertex has nothing to differ from and gives true.
bool NormalsAllEqual(const Source& normals, int64_t first, int64_t count) {
  const std::byte* normal = normals.Element(first);
  for (int64_t i = first + 1; i < first + count; ++i) {
    if (std::memcmp(normals.Element(i), normal, kVectorBytes) != 0) return false;
  }
  return true;
}

void WritePositions(const Source& positions, PacketWriter& out, int64_t first, int64_t count) {
  out.Put(CommandHeader(kPositionRun, static_cast<uint32_t>(kVectorWords * count)));
  for (int64_t i = first; i < first + count; ++i) WriteVector(out, positions.Element(i));
}

void WriteNormalsAndPositions(const Source& normals, const Source& positions, PacketWriter& out, int64_t first,
                              int64_t count) {
  out.Put(CommandHeader(kNormalPositionRun, static_cast<uint32_t>(2 * kVectorWords * count)));
  for (int64_t i = first; i < first + count; ++i) {
    WriteVector(out, normals.Element(i));
    WriteVector(out, positions.Element(i));
  }
}

// A primitive larger than a whole stream goes through the immediate entries instead.
template <bool kNormals>
void DrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  if (count <= 0) return;
  constexpr uint32_t kWordsPerVertex = kNormals ? 2 * kVectorWords : kVectorWords;
  // Sized for the interleaved form, which also covers a shared normal: that takes 3 * count + 5
  // words with its two headers, against the 6 * count + 2 reckoned here. For count = 1 both come
  // to 8, for 100 they are 305 and 602, and the begin and end packets are added to either.
  const uint64_t words = uint64_t{kWordsPerVertex} * count + kStartAndEndWords + (kNormals ? 2 : 1);
  const bool fits = uint64_t{kWordsPerVertex} * count <= kMaxPacketDataWords;
  if (fits && ctx.cursor->FreeDwords() < words) KifFlushCommandBuffer(ctx);
  // Tested again, since even an emptied stream may be smaller than the primitive.
  if (!fits || ctx.cursor->FreeDwords() < words) {
    ctx.immediate->glBegin(mode);
    CoreArrayElementLoops[kNormals ? kLoopNormal : 0](ctx, first, int64_t{first} + count);
    ctx.immediate->glEnd();
    return;
  }

  // The words go through a cursor of its own, stored back at the end.
  uint32_t* cursor = ctx.cursor->CommandWritePointer;
  PacketWriter out(cursor);
  out.Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  const Source positions(ctx, kVertexArray);
  if constexpr (kNormals) {
    const Source normals(ctx, kNormalArray);
    // A shared normal is sent once ahead of the positions, which halves the data of each vertex.
    if (NormalsAllEqual(normals, first, count)) {
      out.Put(RegistersHeader(kNormal, kVectorWords));
      WriteVector(out, normals.Element(first));
      WritePositions(positions, out, first, count);
    } else {
      WriteNormalsAndPositions(normals, positions, out, first, count);
    }
  } else {
    WritePositions(positions, out, first, count);
  }
  out.Write(kPrimitiveEnd, 0u);
  ctx.cursor->CommandWritePointer = cursor;
}

template <bool kNormals>
void MultiDrawArrays(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    // An empty pair is passed over before its first is looked at, so first = -1 with count = 0
    // raises no error.
    if (counts[i] <= 0) continue;
    // A pair of a negative first is refused as glDrawArrays refuses it; the others are drawn.
    if (firsts[i] < 0) {
      IcdSetGlError(GL_INVALID_VALUE);
      continue;
    }
    DrawArrays<kNormals>(ctx, mode, firsts[i], counts[i]);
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
