/*
 * Draws non-indexed runs by copying vertex data word for word into the command stream. The single
 * draws go straight to DrawRun, while the multi-draws first filter and trim each pair. DrawRun
 * asks MakeRoom for the run's space, which may flush, and only then does WritePrimitive open its
 * writer on the stream. A run that still does not fit is sent vertex by vertex between glBegin and
 * glEnd.
 */
#include "opengl/layers/g3/arrays/fast_paths.h"

#include <cstring>

#include "opengl/context/context.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/arrays/stream_packets.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/g3_regs.h"
#include "opengl/state/array_state.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kPositionWords = 3;
constexpr uint32_t kNormalWords = 3;
constexpr uint32_t kFramingWords = 5;  // The primitive's start and end, and the vertex packet's header.

template <bool kNormals>
struct Format {
  static constexpr uint32_t kVertexWords = kPositionWords + (kNormals ? kNormalWords : 0);
  static constexpr uint32_t kElementLoop = kNormals ? kLoopNormal : 0;
};

const std::byte* Element(const GlContext& ctx, uint32_t array, int64_t index) {
  return ctx.arrays->ArrayRecords[array].Element(index);
}

// The copy is bytewise, so float bits arrive unchanged and the source needs no particular
// alignment.
void Copy(PacketWriter& out, const std::byte* element, uint32_t words) {
  std::memcpy(out.Skip(words), element, words * kWordBytes);
}

// Whether every normal of the run has the bits of the first.
bool NormalsAllEqual(const GlContext& ctx, int64_t first, uint32_t count) {
  // The comparison is of bits, not values: 0.0 and -0.0 count as different. A run of one vertex is
  // equal without a comparison, and the scan stops at the first mismatch.
  const std::byte* normal = Element(ctx, kNormalArray, first);
  for (uint32_t i = 1; i < count; ++i) {
    if (std::memcmp(Element(ctx, kNormalArray, first + i), normal, kNormalWords * kWordBytes) != 0) return false;
  }
  return true;
}

template <bool kNormals>
void WritePrimitive(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  PacketWriter out = StreamWriter(ctx);
  out.Write(vertex_input::kPrimitiveType, StreamPrimitiveCode(mode));
  // Equal normals are sent once, ahead of a position-only packet: 100 vertices then take 300
  // payload words plus a four-word normal packet instead of 600 payload words. Without normals the
  // test short-circuits and the normal array is not read.
  const bool perVertexNormals = kNormals && !NormalsAllEqual(ctx, first, count);
  if (kNormals && !perVertexNormals) {
    out.Put(RegistersHeader(vertex_input::kNormal, kNormalWords));
    Copy(out, Element(ctx, kNormalArray, first), kNormalWords);
  }
  if (perVertexNormals) {
    // The header's word count must match what the loop writes, six words per vertex with the
    // normal before the position.
    out.Put(CommandHeader(kDrawNormalPositions, count * (kPositionWords + kNormalWords)));
    for (uint32_t i = 0; i < count; ++i) {
      Copy(out, Element(ctx, kNormalArray, first + i), kNormalWords);
      Copy(out, Element(ctx, kVertexArray, first + i), kPositionWords);
    }
  } else {
    out.Put(CommandHeader(kDrawPositions, count * kPositionWords));
    for (uint32_t i = 0; i < count; ++i) Copy(out, Element(ctx, kVertexArray, first + i), kPositionWords);
  }
  out.Write(vertex_input::kPrimitiveEnd, uint32_t{0});
}

// True when the buffer holds `words` more, after one flush if need be.
bool MakeRoom(GlContext& ctx, uint64_t words) {
  if (ctx.commands->FreeDwords() >= words) return true;
  KifFlushCommandBuffer(ctx);
  return ctx.commands->FreeDwords() >= words;
}

template <bool kNormals>
void DrawRun(GlContext& ctx, GLenum mode, GLint first, uint32_t count) {
  // The product is taken in 64 bits because a large count times six would wrap in 32. For 100
  // vertices with normals the request is 605 words.
  if (!MakeRoom(ctx, uint64_t{count} * Format<kNormals>::kVertexWords + kFramingWords)) {
    ctx.immediate->glBegin(mode);
    // The end index is exclusive and computed in 64 bits, so a first near the GLint maximum does
    // not overflow.
    CoreArrayElementLoops[Format<kNormals>::kElementLoop](ctx, first, int64_t{first} + count);
    ctx.immediate->glEnd();
    return;
  }
  WritePrimitive<kNormals>(ctx, mode, first, count);
}

template <bool kNormals>
void MultiDraw(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    // This test must precede the cast below, which would turn a count of -1 into 4294967295.
    if (firsts[i] < 0 || counts[i] <= 0) continue;
    const uint32_t count = HwWholePrimitives(mode, static_cast<uint32_t>(counts[i]));
    if (count != 0) DrawRun<kNormals>(ctx, mode, firsts[i], count);
  }
}

}  // namespace

void G3DrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawRun<false>(ctx, mode, first, static_cast<uint32_t>(count));
}
void G3DrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawRun<true>(ctx, mode, first, static_cast<uint32_t>(count));
}
void G3MultiDrawArraysPosition(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                               GLsizei primitives) {
  MultiDraw<false>(ctx, mode, firsts, counts, primitives);
}
void G3MultiDrawArraysPositionNormal(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                     GLsizei primitives) {
  MultiDraw<true>(ctx, mode, firsts, counts, primitives);
}

}  // namespace zrv::gl
