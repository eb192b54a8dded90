#include "opengl/layers/g3/draw/fast_paths.h"

#include <bit>
#include <cstring>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/primitive_checks.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g3/draw/fast_path_format.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kPrimitiveFramingWords = 4;  // The type packet and the end packet.

constexpr uint32_t kTypeHeader = RegistersHeader(vertex_input::kPrimitiveType, 1);
constexpr uint32_t kEndHeader = RegistersHeader(vertex_input::kPrimitiveEnd, 1);

// The packets below are put together in registers, a word's lanes and halves in the order in which they lie in memory.
static_assert(std::endian::native == std::endian::little);

using Words4 = uint32_t __attribute__((vector_size(16)));
using Halves = uint64_t __attribute__((vector_size(16)));

// A packet of three words and its header as one store: the words are loaded as eight bytes and four, never past the
// element's end, and moved up one lane behind the header.
template <uint32_t kHeader>
[[gnu::always_inline]] inline void PutThreeWordPacket(uint32_t* at, const std::byte* data) {
  uint64_t xy;
  uint32_t z;
  std::memcpy(&xy, data, sizeof xy);
  std::memcpy(&z, data + sizeof xy, sizeof z);
  const Words4 words = __builtin_shufflevector(reinterpret_cast<Words4>(Halves{xy, 0}), Words4{z, 0, 0, 0}, 0, 1, 4, 5);
  const Words4 packet = __builtin_shufflevector(words, Words4{}, 4, 0, 1, 2) | Words4{kHeader, 0, 0, 0};
  std::memcpy(at, &packet, sizeof packet);
}

// The command buffer: each packet copied bit for bit behind its header. A packet of one word or three goes with its
// header as one store, which halves the stores of a vertex.
struct BufferSink {
  uint32_t* at;

  template <FastAttribute, uint32_t kHeader, uint32_t kWords>
  [[gnu::always_inline]] void Packet(const std::byte* data) {
    if constexpr (kWords == 3) {
      PutThreeWordPacket<kHeader>(at, data);
    } else if constexpr (kWords == 1) {
      uint32_t word;
      std::memcpy(&word, data, sizeof word);
      const uint64_t packet = uint64_t{word} << 32 | kHeader;
      std::memcpy(at, &packet, sizeof packet);
    } else {
      *at = kHeader;
      std::memcpy(at + 1, data, kWords * kWordBytes);
    }
    at += 1 + kWords;
  }
  void Open(GLenum mode) {
    at[0] = kTypeHeader;
    at[1] = kPrimitiveCodes[mode];
    at += 2;
  }
  void Close() {
    at[0] = kEndHeader;
    at[1] = vertex_input::kEndPrimitive;
    at += 2;
  }
};

// glArrayElement's packets stand for the current values until they are read back, as the immediate entries' do.
struct ElementSink : BufferSink {
  g3::ReadBackPackets& readBack;

  template <FastAttribute kAttribute, uint32_t kHeader, uint32_t kWords>
  void Packet(const std::byte* data) {
    if constexpr (kAttribute == FastAttribute::kTexCoord) readBack.texCoord0Packet = at;
    if constexpr (kAttribute == FastAttribute::kColor) readBack.colorPacket = at;
    if constexpr (kAttribute == FastAttribute::kNormal) readBack.normalPacket = at;
    BufferSink::Packet<kAttribute, kHeader, kWords>(data);
  }
};

// glDrawArrays sends a normal only where it differs, bit for bit, from the one before it. The bits of the last one
// sent stay in registers, so that each vertex reads its normal once; the first vertex of a primitive always sends its
// own.
template <bool kFirstVertex>
struct DrawArraysSink : BufferSink {
  uint64_t lastNormalXY = 0;
  uint32_t lastNormalZ = 0;

  template <FastAttribute kAttribute, uint32_t kHeader, uint32_t kWords>
  void Packet(const std::byte* data) {
    if constexpr (kAttribute == FastAttribute::kNormal) {
      static_assert(kWords == 3);
      uint64_t xy;
      uint32_t z;
      std::memcpy(&xy, data, sizeof xy);
      std::memcpy(&z, data + sizeof xy, sizeof z);
      if (!kFirstVertex && xy == lastNormalXY && z == lastNormalZ) return;
      lastNormalXY = xy;
      lastNormalZ = z;
      PutThreeWordPacket<kHeader>(at, data);
      at += 1 + kWords;
    } else {
      BufferSink::Packet<kAttribute, kHeader, kWords>(data);
    }
  }
};

// True when the buffer holds `words` more, after one flush if need be.
bool MakeRoom(GlContext& ctx, uint64_t words) {
  if (ctx.cursor->FreeDwords() >= words) return true;
  KifFlushCommandBuffer(ctx);
  return ctx.cursor->FreeDwords() >= words;
}

template <uint32_t kIndex>
uint64_t PrimitiveWords(uint32_t count) {
  return uint64_t{count} * FastPathFormat<kIndex>::kVertexWords + kPrimitiveFramingWords;
}

// The generic way of a primitive too large for an empty buffer: glBegin, each element's entries, glEnd.
void DrawArraysByElement(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  ctx.immediate->glBegin(mode);
  CoreArrayElementLoops[kLoopAnything](ctx, first, first + count);
  ctx.immediate->glEnd();
}

template <uint32_t kIndex>
void G3ArrayElementFastPath(GlContext& ctx, GLint element) {
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  ElementSink sink{{write}, G3(ctx).readBack};
  WalkFastVertex<kIndex, FastPathOrder::kArrayElement>(sink, FastPathSourcesOf(ctx), element);
  write = sink.at;
  G3AfterImmediatePacket(ctx);
}

template <uint32_t kIndex>
void DrawArraysRun(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  if (!MakeRoom(ctx, PrimitiveWords<kIndex>(count))) return DrawArraysByElement(ctx, mode, first, count);
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  const FastPathSources sources = FastPathSourcesOf(ctx);
  DrawArraysSink<true> head{{write}};
  head.Open(mode);
  if (count != 0) WalkFastVertex<kIndex, FastPathOrder::kDraw>(head, sources, first);
  DrawArraysSink<false> rest{{head.at}, head.lastNormalXY, head.lastNormalZ};
#pragma GCC unroll 4
  for (int64_t e = first + 1; e < first + count; ++e) WalkFastVertex<kIndex, FastPathOrder::kDraw>(rest, sources, e);
  rest.Close();
  write = rest.at;
}

template <uint32_t kIndex, bool kPositionsAtNormalStride, bool kPackedColors, typename Index>
void WriteIndexedVertices(GlContext& ctx, GLenum mode, const FastPathSources& sources, const Index* indices,
                          uint32_t count) {
  uint32_t*& write = ctx.cursor->CommandWritePointer;
  BufferSink sink{write};
  sink.Open(mode);
#pragma GCC unroll 4
  for (const Index* index = indices; index != indices + count; ++index) {
    WalkFastVertex<kIndex, FastPathOrder::kDraw, BufferSink, kPositionsAtNormalStride, kPackedColors>(sink, sources,
                                                                                                      int64_t{*index});
  }
  sink.Close();
  write = sink.at;
}

template <uint32_t kIndex, bool kPositionsAtNormalStride, typename Index>
void WriteIndexedColors(GlContext& ctx, GLenum mode, const FastPathSources& sources, const Index* indices,
                        uint32_t count) {
  using F = FastPathFormat<kIndex>;
  if constexpr (F::kColor != FastColor::kNone) {
    if (sources.colorStride == F::kColorBytes) {
      return WriteIndexedVertices<kIndex, kPositionsAtNormalStride, true>(ctx, mode, sources, indices, count);
    }
  }
  WriteIndexedVertices<kIndex, kPositionsAtNormalStride, false>(ctx, mode, sources, indices, count);
}

// Each index is multiplied by each array's stride; positions and normals of one stride, as in an interleaved array or
// in two packed float arrays, share the product, and colours packed one after another need none.
template <uint32_t kIndex, typename Index>
void WriteIndexed(GlContext& ctx, GLenum mode, const Index* indices, uint32_t count) {
  const FastPathSources sources = FastPathSourcesOf(ctx);
  if constexpr (FastPathFormat<kIndex>::kNormal) {
    if (sources.normalStride == sources.positionStride) {
      return WriteIndexedColors<kIndex, true>(ctx, mode, sources, indices, count);
    }
  }
  WriteIndexedColors<kIndex, false>(ctx, mode, sources, indices, count);
}

template <uint32_t kIndex>
void DrawElementsRun(GlContext& ctx, GLenum mode, uint32_t count, GLenum type, const void* indices) {
  if (!MakeRoom(ctx, PrimitiveWords<kIndex>(count))) {
    return CoreEmitIndexedVertices(ctx, mode, IndexList{type, indices, count});
  }
  switch (type) {
    case GL_UNSIGNED_BYTE: return WriteIndexed<kIndex>(ctx, mode, static_cast<const GLubyte*>(indices), count);
    case GL_UNSIGNED_SHORT: return WriteIndexed<kIndex>(ctx, mode, static_cast<const GLushort*>(indices), count);
    default: return WriteIndexed<kIndex>(ctx, mode, static_cast<const GLuint*>(indices), count);
  }
}

template <uint32_t kIndex>
void G3DrawArraysFastPath(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawArraysRun<kIndex>(ctx, mode, first, static_cast<uint32_t>(count));
}

template <uint32_t kIndex>
void G3DrawElementsFastPath(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawElementsRun<kIndex>(ctx, mode, static_cast<uint32_t>(count), type, indices);
}

// A pair with vertices to draw and a negative first is refused as glDrawArrays refuses it; the others go on.
bool RefusedFirst(GLint first, GLsizei count) {
  if (count <= 0 || first >= 0) return false;
  IcdSetGlError(GL_INVALID_VALUE);
  return true;
}

// The count of a pair that is drawn as it stands: 0 for a pair that draws nothing.
uint32_t WholePrimitives(GLenum mode, GLsizei count) {
  return count > 0 ? HwWholePrimitives(mode, static_cast<uint32_t>(count)) : 0;
}

template <uint32_t kIndex>
void G3MultiDrawArraysFastPath(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                               GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    if (RefusedFirst(firsts[i], counts[i])) continue;
    const uint32_t count = WholePrimitives(mode, counts[i]);
    if (count != 0) DrawArraysRun<kIndex>(ctx, mode, firsts[i], count);
  }
}

template <uint32_t kIndex>
void G3MultiDrawElementsFastPath(GlContext& ctx, GLenum mode, const GLsizei* counts, GLenum type,
                                 const void* const* indices, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    const uint32_t count = WholePrimitives(mode, counts[i]);
    if (count != 0) DrawElementsRun<kIndex>(ctx, mode, count, type, indices[i]);
  }
}

// Layouts 0 and 8 have their whole-vertex packets.
constexpr uint32_t kPositionsLayout = 0;
constexpr uint32_t kPositionsNormalsLayout = 8;

template <size_t... kIndex>
constexpr std::array<G3ArrayElementFastPathProc, 33> ArrayElementTable(std::index_sequence<kIndex...>) {
  return {G3ArrayElementFastPath<kIndex>..., G3ArrayElementGeneric};
}

template <size_t... kIndex>
constexpr std::array<G3DrawArraysFastPathProc, 32> DrawArraysTable(std::index_sequence<kIndex...>) {
  std::array<G3DrawArraysFastPathProc, 32> table{G3DrawArraysFastPath<kIndex>...};
  table[kPositionsLayout] = G3DrawArraysPositions;
  table[kPositionsNormalsLayout] = G3DrawArraysPositionsNormals;
  return table;
}

template <size_t... kIndex>
constexpr std::array<G3MultiDrawArraysFastPathProc, 32> MultiDrawArraysTable(std::index_sequence<kIndex...>) {
  std::array<G3MultiDrawArraysFastPathProc, 32> table{G3MultiDrawArraysFastPath<kIndex>...};
  table[kPositionsLayout] = G3MultiDrawArraysPositions;
  table[kPositionsNormalsLayout] = G3MultiDrawArraysPositionsNormals;
  return table;
}

template <size_t... kIndex>
constexpr std::array<G3DrawElementsFastPathProc, 32> DrawElementsTable(std::index_sequence<kIndex...>) {
  return {G3DrawElementsFastPath<kIndex>...};
}

template <size_t... kIndex>
constexpr std::array<G3MultiDrawElementsFastPathProc, 32> MultiDrawElementsTable(std::index_sequence<kIndex...>) {
  return {G3MultiDrawElementsFastPath<kIndex>...};
}

// Layouts 0 and 8: the positions, and perhaps the normals, of a primitive in one vertex packet.
constexpr uint32_t kPositionWords = 3;
constexpr uint32_t kNormalWords = 3;
constexpr uint32_t kWholeVertexFramingWords = 5;  // The primitive's start and end, and the vertex packet's header.

template <bool kNormals>
struct WholeVertexFormat {
  static constexpr uint32_t kVertexWords = kPositionWords + (kNormals ? kNormalWords : 0);
  static constexpr uint32_t kElementLoop = kNormals ? kLoopNormal : 0;
};

const std::byte* Element(const GlContext& ctx, uint32_t array, int64_t index) {
  return ctx.arrays->ArrayRecords[array].Element(index);
}

void Copy(PacketWriter& out, const std::byte* element, uint32_t words) {
  std::memcpy(out.Skip(words), element, words * kWordBytes);
}

// Whether every normal of the run has the bits of the first.
bool NormalsAllEqual(const GlContext& ctx, int64_t first, uint32_t count) {
  const std::byte* normal = Element(ctx, kNormalArray, first);
  for (uint32_t i = 1; i < count; ++i) {
    if (std::memcmp(Element(ctx, kNormalArray, first + i), normal, kNormalWords * kWordBytes) != 0) return false;
  }
  return true;
}

template <bool kNormals>
void WriteWholeVertexPrimitive(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  PacketWriter out = StreamWriter(ctx);
  out.Write(vertex_input::kPrimitiveType, kPrimitiveCodes[mode]);
  const bool perVertexNormals = kNormals && !NormalsAllEqual(ctx, first, count);
  if (kNormals && !perVertexNormals) {
    out.Put(RegistersHeader(vertex_input::kNormal, kNormalWords));
    Copy(out, Element(ctx, kNormalArray, first), kNormalWords);
  }
  if (perVertexNormals) {
    out.Put(CommandHeader(kDrawNormalPositions, count * (kPositionWords + kNormalWords)));
    for (uint32_t i = 0; i < count; ++i) {
      Copy(out, Element(ctx, kNormalArray, first + i), kNormalWords);
      Copy(out, Element(ctx, kVertexArray, first + i), kPositionWords);
    }
  } else {
    out.Put(CommandHeader(kDrawPositions, count * kPositionWords));
    for (uint32_t i = 0; i < count; ++i) Copy(out, Element(ctx, kVertexArray, first + i), kPositionWords);
  }
  out.Write(vertex_input::kPrimitiveEnd, vertex_input::kEndPrimitive);
}

template <bool kNormals>
void WholeVertexRun(GlContext& ctx, GLenum mode, int64_t first, uint32_t count) {
  const uint64_t words = uint64_t{count} * WholeVertexFormat<kNormals>::kVertexWords;
  // A vertex packet counts at most kMaxPacketDataWords.
  if (words > kMaxPacketDataWords || !MakeRoom(ctx, words + kWholeVertexFramingWords)) {
    ctx.immediate->glBegin(mode);
    CoreArrayElementLoops[WholeVertexFormat<kNormals>::kElementLoop](ctx, first, first + count);
    ctx.immediate->glEnd();
    return;
  }
  WriteWholeVertexPrimitive<kNormals>(ctx, mode, first, count);
}

template <bool kNormals>
void WholeVertexMultiDraw(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    if (RefusedFirst(firsts[i], counts[i])) continue;
    const uint32_t count = WholePrimitives(mode, counts[i]);
    if (count != 0) WholeVertexRun<kNormals>(ctx, mode, firsts[i], count);
  }
}

}  // namespace

void G3ArrayElementGeneric(GlContext&, GLint element) { CoreArrayElement(element); }

void G3DrawArraysPositions(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  WholeVertexRun<false>(ctx, mode, first, static_cast<uint32_t>(count));
}
void G3DrawArraysPositionsNormals(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  WholeVertexRun<true>(ctx, mode, first, static_cast<uint32_t>(count));
}
void G3MultiDrawArraysPositions(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                GLsizei primitives) {
  WholeVertexMultiDraw<false>(ctx, mode, firsts, counts, primitives);
}
void G3MultiDrawArraysPositionsNormals(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                                       GLsizei primitives) {
  WholeVertexMultiDraw<true>(ctx, mode, firsts, counts, primitives);
}

constexpr auto kLayouts = std::make_index_sequence<kFastPathFormats>();
const std::array<G3ArrayElementFastPathProc, 33> G3ArrayElementFastPathTable = ArrayElementTable(kLayouts);
const std::array<G3DrawArraysFastPathProc, 32> G3DrawArraysFastPathTable = DrawArraysTable(kLayouts);
const std::array<G3MultiDrawArraysFastPathProc, 32> G3MultiDrawArraysFastPathTable = MultiDrawArraysTable(kLayouts);
const std::array<G3DrawElementsFastPathProc, 32> G3DrawElementsFastPathTable = DrawElementsTable(kLayouts);
const std::array<G3MultiDrawElementsFastPathProc, 32> G3MultiDrawElementsFastPathTable =
    MultiDrawElementsTable(kLayouts);

}  // namespace zrv::gl
