// The recorder's per-format array members: the draws of positions, of positions and normals, and of positions,
// normals and first-unit coordinates are recorded as one vertex-buffer draw of their own video memory; any fast-path
// format can be recorded as the register packets of immediate mode. Each draw's word is the hash of every vertex word.
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/arrays/fast_path_format.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/array_state.h"
#include "opengl/state/client_arrays.h"
#include "opengl/state/current_state.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kMostBufferVertices = 0xFFFC;
constexpr uint32_t kBufferDrawRoomWords = 181 / 4;
constexpr uint32_t kBufferDrawReserveWords = 46;
constexpr uint32_t kFormatNormal = fast_path_index::Normal::kMask;
constexpr uint32_t kFormatTexCoord = fast_path_index::TexCoord::kMask;
constexpr uint32_t kFormatDouble = fast_path_index::DoublePositions::kMask;
constexpr uint32_t kFormatColorShift = fast_path_index::Color::kShift;

[[gnu::always_inline]] inline const std::byte* Element(const GlContext& ctx, uint32_t array, int64_t index) {
  return ctx.arrays->ArrayRecords[array].Element(index);
}

[[gnu::always_inline]] inline std::array<float, 3> PositionOf(const GlContext& ctx, uint32_t format, int64_t index) {
  std::array<float, 3> position{};
  if (format & kFormatDouble) {
    std::array<double, 3> wide{};
    std::memcpy(wide.data(), Element(ctx, kVertexArray, index), sizeof wide);
    for (int i = 0; i < 3; ++i) position[i] = static_cast<float>(wide[i]);
  } else {
    std::memcpy(position.data(), Element(ctx, kVertexArray, index), sizeof position);
  }
  return position;
}

template <size_t N>
[[gnu::always_inline]] inline std::array<float, N> FloatsOf(const GlContext& ctx, uint32_t array, int64_t index) {
  std::array<float, N> values{};
  std::memcpy(values.data(), Element(ctx, array, index), sizeof values);
  return values;
}

// N words of an element into the hash, one step each and no loop.
template <size_t N>
[[gnu::always_inline]] inline void AddWords(G3VetchWordHasher& hasher, const void* at) {
  std::array<uint32_t, N> words;
  std::memcpy(words.data(), at, sizeof words);
  [&]<size_t... kWord>(std::index_sequence<kWord...>) { (hasher.Add(words[kWord]), ...); }
  (std::make_index_sequence<N>());
}

bool NormalsAllEqual(const GlContext& ctx, int64_t first, uint32_t count) {
  const std::byte* normal = Element(ctx, kNormalArray, first);
  for (uint32_t i = 1; i < count; ++i) {
    if (std::memcmp(Element(ctx, kNormalArray, first + i), normal, 3 * sizeof(float)) != 0) return false;
  }
  return true;
}

// The word of a vertex-buffer draw: its format, mode and count, whether its normals are one, and every word.
[[gnu::always_inline]] inline uint32_t BufferDrawWord(const GlContext& ctx, uint32_t format, GLenum mode, GLint first,
                                                      uint32_t count) {
  const bool normals = (format & kFormatNormal) != 0;
  const bool shared = normals && NormalsAllEqual(ctx, first, count);
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kDrawBuffer);
  hasher.Add(format);
  hasher.Add(mode | (shared ? 0x100u : 0u));
  hasher.Add(count);
  if (shared)
    hasher.Add(std::span<const uint32_t>(reinterpret_cast<const uint32_t*>(Element(ctx, kNormalArray, first)), 3));
  for (uint32_t i = 0; i < count; ++i) {
    const std::array<float, 3> position = PositionOf(ctx, format, first + i);
    AddWords<3>(hasher, position.data());
    if (normals && !shared) AddWords<3>(hasher, Element(ctx, kNormalArray, first + i));
    if (format & kFormatTexCoord) AddWords<2>(hasher, Element(ctx, kTexCoordArray, first + i));
  }
  return hasher.Word();
}

template <uint32_t kFormat>
uint32_t RecordBufferDraw(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  const auto n = static_cast<uint32_t>(count);
  if (n > kMostBufferVertices) return 1;
  // The reserve also keeps room in the compare stream, which the word of every draw takes.
  if (!G3VetchReserve(ctx, std::max(kBufferDrawRoomWords, kBufferDrawReserveWords))) return 2;
  constexpr bool kNormals = (kFormat & kFormatNormal) != 0;
  constexpr bool kTexCoords = (kFormat & kFormatTexCoord) != 0;
  const bool shared = kNormals && NormalsAllEqual(ctx, first, n);
  const bool varyingNormals = kNormals && !shared;
  const uint32_t vertexWords = 3 + (varyingNormals ? 3 : 0) + (kTexCoords ? 2 : 0);
  // The constants that follow the vertices: whatever the layout has and the draw does not carry.
  const uint32_t constantWords = (varyingNormals ? 0 : 3) + 4 + (kTexCoords ? 0 : 4);
  const uint32_t flags = (varyingNormals ? kFormatNormal : 0) | (kTexCoords ? kFormatTexCoord : 0);
  std::array<float, 3> normal{};
  if (shared) normal = FloatsOf<3>(ctx, kNormalArray, first);
  uint32_t* out = nullptr;
  const uint32_t result = G3VetchRecordVertexBufferDraw(ctx, out, mode, n, vertexWords, n * vertexWords + constantWords,
                                                        flags, shared ? normal.data() : nullptr);
  if (result != 0) return result;
  for (uint32_t i = 0; i < n; ++i) {
    const std::array<float, 3> position = PositionOf(ctx, kFormat, first + i);
    std::memcpy(out, position.data(), sizeof position);
    out += 3;
    if (varyingNormals) {
      std::memcpy(out, Element(ctx, kNormalArray, first + i), 3 * sizeof(float));
      out += 3;
    }
    if (kTexCoords) {
      std::memcpy(out, Element(ctx, kTexCoordArray, first + i), 2 * sizeof(float));
      out += 2;
    }
    G3VetchWidenGroup(ctx, position[0], position[1], position[2]);
  }
  G3VetchAppendClosingWord(ctx, BufferDrawWord(ctx, kFormat, mode, first, n));
  return 0;
}

// The vertices of a draw as the register packets of immediate mode: the type, then for each vertex its normal (when it
// differs from the one before), colour, coordinates and position, then the end. `put` takes every word in turn.
struct ArrayRange {
  GLint first;
  int64_t operator()(uint32_t i) const { return int64_t{first} + i; }
};
template <typename T>
struct IndexList {
  const T* indices;
  int64_t operator()(uint32_t i) const { return indices[i]; }
};

// Runs `walk` with the call's indices at the width of their type, chosen once for the call.
template <typename Walk>
uint32_t WithIndices(GLenum type, const void* indices, Walk walk) {
  switch (type) {
    case GL_UNSIGNED_BYTE: return walk(IndexList<GLubyte>{static_cast<const GLubyte*>(indices)});
    case GL_UNSIGNED_SHORT: return walk(IndexList<GLushort>{static_cast<const GLushort*>(indices)});
    default: return walk(IndexList<GLuint>{static_cast<const GLuint*>(indices)});
  }
}

// Runs `walk` with a fast-path format as a constant, for the callers that hold it as a value.
template <typename Walk, size_t... kFormats>
uint32_t WithFormat(uint32_t format, Walk walk, std::index_sequence<kFormats...>) {
  uint32_t result = 0;
  static_cast<void>(
      ((format == kFormats ? (result = walk(std::integral_constant<uint32_t, kFormats>{}), true) : false) || ...));
  return result;
}
template <typename Walk>
uint32_t WithFormat(uint32_t format, Walk walk) {
  return WithFormat(format & (kG3VetchFormats - 1), walk, std::make_index_sequence<kG3VetchFormats>());
}

constexpr uint32_t ColorWords(uint32_t format) {
  const uint32_t color = format >> kFormatColorShift & 3;
  return color == 0 ? 0 : color == 1 ? 2 : color == 2 ? 4 : 5;
}

// Words of `count` vertices and the type and end packets; 0 when they would not fit in 32 bits.
uint32_t PacketWords(uint32_t format, uint32_t count) {
  const bool normals = (format & kFormatNormal) != 0, texCoords = (format & kFormatTexCoord) != 0;
  const uint64_t words = uint64_t{count} * (4 + ColorWords(format) + (normals ? 4 : 0) + (texCoords ? 3 : 0)) + 4;
  return words >= UINT32_MAX ? 0 : static_cast<uint32_t>(words);
}

// Specialised for its format, so that no vertex asks which arrays the draw reads.
template <uint32_t kFormat, typename Indices, typename Put, typename Position>
[[gnu::always_inline]] inline void WalkPackets(const GlContext& ctx, GLenum mode, Indices indices, uint32_t n, Put put,
                                               Position position) {
  constexpr uint32_t format = kFormat;
  constexpr uint32_t color = format >> kFormatColorShift & 3;
  constexpr uint32_t colorWords = ColorWords(format);
  constexpr bool normals = (format & kFormatNormal) != 0, texCoords = (format & kFormatTexCoord) != 0;
  put(RegistersHeader(vertex_input::kPrimitiveType, 1));
  put(kPrimitiveCodes[mode]);
  const uint32_t* lastNormal = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    const int64_t index = indices(i);
    if (normals) {
      const auto* normal = reinterpret_cast<const uint32_t*>(Element(ctx, kNormalArray, index));
      if (lastNormal == nullptr || std::memcmp(lastNormal, normal, 3 * sizeof(uint32_t)) != 0) {
        put(vetch_packet::kNormal);
        for (int c = 0; c < 3; ++c) put(normal[c]);
      }
      lastNormal = normal;
    }
    if (color != 0) {
      const auto* value = reinterpret_cast<const uint32_t*>(Element(ctx, kColorArray, index));
      put(color == 1 ? vetch_packet::kPackedColor : color == 2 ? vetch_packet::kColor3 : vetch_packet::kColor4);
      for (uint32_t c = 0; c + 1 < colorWords; ++c) put(value[c]);
    }
    if (texCoords) {
      const auto* value = reinterpret_cast<const uint32_t*>(Element(ctx, kTexCoordArray, index));
      put(vetch_packet::kTexCoord2);
      put(value[0]);
      put(value[1]);
    }
    const std::array<float, 3> xyz = PositionOf(ctx, format, index);
    put(vetch_packet::kPosition3);
    put(std::bit_cast<uint32_t>(xyz[0]));
    put(std::bit_cast<uint32_t>(xyz[1]));
    put(std::bit_cast<uint32_t>(xyz[2]));
    position(xyz);
  }
  put(RegistersHeader(vertex_input::kPrimitiveEnd, 1));
  put(0);
}

template <uint32_t kFormat, typename Indices>
uint32_t PacketsWord(const GlContext& ctx, GLenum mode, Indices indices, uint32_t n) {
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kDrawPackets);
  WalkPackets<kFormat>(
      ctx, mode, indices, n, [&](uint32_t word) { hasher.Add(word); }, [](const std::array<float, 3>&) {});
  return hasher.Word();
}

// The draw recorded as its packets; 0 when recorded, 2 when there was no room (recording may have stopped).
template <uint32_t kFormat, typename Indices>
uint32_t RecordPackets(GlContext& ctx, GLenum mode, Indices indices, uint32_t n) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t words = PacketWords(kFormat, n);
  if (words == 0 || words + 2 >= vetch.Current().CopyWords() || !G3VetchReserve(ctx, words)) return 2;
  uint32_t* const start = vetch.Current().CopyWord(vetch.copyWrite);
  uint32_t* at = start;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kDrawPackets);
  WalkPackets<kFormat>(
      ctx, mode, indices, n,
      [&](uint32_t word) {
        *at++ = word;
        hasher.Add(word);
      },
      [&](const std::array<float, 3>& p) { G3VetchWidenGroup(ctx, p[0], p[1], p[2]); });
  vetch.copyWrite += static_cast<uint32_t>(at - start);
  G3VetchAppendClosingWord(ctx, hasher.Word());
  return 0;
}

uint32_t CompareOrMiss(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.Current().compare[vetch.compareCursor] == word) {
    vetch.compareCursor += 1;
    return 0;
  }
  return G3VetchHandleDrawMiss(ctx, word);
}

// Array draws of the formats that are recorded as their packets.
template <uint32_t kFormat>
uint32_t G3VetchCompareDrawArraysFastPath(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return CompareOrMiss(ctx, PacketsWord<kFormat>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count)));
}
template <uint32_t kFormat>
uint32_t G3VetchRecordDrawArraysFastPath(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return RecordPackets<kFormat>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count));
}
template <uint32_t kFormat>
uint32_t G3VetchCompareDrawElementsFastPath(GlContext& ctx, GLenum mode, GLsizei count, GLenum type,
                                            const void* indices) {
  return WithIndices(type, indices, [&](auto list) {
    return CompareOrMiss(ctx, PacketsWord<kFormat>(ctx, mode, list, static_cast<uint32_t>(count)));
  });
}
template <uint32_t kFormat>
uint32_t G3VetchRecordDrawElementsFastPath(GlContext& ctx, GLenum mode, GLsizei count, GLenum type,
                                           const void* indices) {
  return WithIndices(type, indices,
                     [&](auto list) { return RecordPackets<kFormat>(ctx, mode, list, static_cast<uint32_t>(count)); });
}

// An element of a recorded primitive: its words are the vertex's words in the block, the attributes without an array
// taken from the current values, in the sizes of the primitive's layout.
struct ElementVertex {
  std::array<uint32_t, 16> words{};
  uint32_t count = 0;
  std::array<float, 3> position{};
};

template <uint32_t kFormat>
ElementVertex ElementWords(const GlContext& ctx, uint32_t layout, int64_t index) {
  ElementVertex vertex;
  const CurrentAttributes& current = *ctx.current;
  const auto put = [&](const float* values, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) vertex.words[vertex.count++] = std::bit_cast<uint32_t>(values[i]);
  };
  vertex.position = PositionOf(ctx, kFormat, index);
  put(vertex.position.data(), 3);
  if (layout & vetch_layout::kNormal) {
    const std::array<float, 3> normal =
        kFormat & kFormatNormal
            ? FloatsOf<3>(ctx, kNormalArray, index)
            : std::array<float, 3>{current.normals[0][0], current.normals[0][1], current.normals[0][2]};
    put(normal.data(), 3);
  }
  if (const uint32_t colorBit = std::bit_floor(layout & vetch_layout::kColors); colorBit != 0) {
    std::array<float, 4> color = current.color;
    constexpr uint32_t kColor = kFormat >> kFormatColorShift & 3;
    if constexpr (kColor == 1) {
      std::array<GLubyte, 4> bytes{};
      std::memcpy(bytes.data(), Element(ctx, kColorArray, index), 4);
      // As the packed colour register gives them.
      for (int c = 0; c < 4; ++c) color[c] = static_cast<float>(bytes[c]) / 255.0f;
    } else if constexpr (kColor == 2) {
      const std::array<float, 3> rgb = FloatsOf<3>(ctx, kColorArray, index);
      color = {rgb[0], rgb[1], rgb[2], 1.0f};
    } else if constexpr (kColor == 3) {
      color = FloatsOf<4>(ctx, kColorArray, index);
    }
    put(color.data(), colorBit == vetch_layout::kColor3 ? 3 : 4);
  }
  if (const uint32_t texBit = std::bit_floor(layout & vetch_layout::kTexCoords); texBit != 0) {
    std::array<float, 4> coords = current.texCoords[0];
    if constexpr ((kFormat & kFormatTexCoord) != 0) {
      const std::array<float, 2> st = FloatsOf<2>(ctx, kTexCoordArray, index);
      coords = {st[0], st[1], 0.0f, 1.0f};
    }
    put(coords.data(), texBit == vetch_layout::kTexCoord2 ? 2 : texBit == vetch_layout::kTexCoord3 ? 3 : 4);
  }
  return vertex;
}

// The element's word: its format and every word that its arrays give.
template <uint32_t kFormat>
[[gnu::always_inline]] inline uint32_t ElementWord(const GlContext& ctx, int64_t index) {
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kArrayElement);
  hasher.Add(kFormat);
  const std::array<float, 3> position = PositionOf(ctx, kFormat, index);
  AddWords<3>(hasher, position.data());
  if constexpr ((kFormat & kFormatNormal) != 0) AddWords<3>(hasher, Element(ctx, kNormalArray, index));
  if constexpr (ColorWords(kFormat) != 0) AddWords<ColorWords(kFormat) - 1>(hasher, Element(ctx, kColorArray, index));
  if constexpr ((kFormat & kFormatTexCoord) != 0) AddWords<2>(hasher, Element(ctx, kTexCoordArray, index));
  return hasher.Word();
}

template <uint32_t kFormat>
uint32_t G3VetchCompareArrayElementFastPath(GlContext& ctx, GLint element) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t word = ElementWord<kFormat>(ctx, element);
  if (vetch.Current().compare[vetch.compareCursor++] == word) return 0;
  return G3VetchHandleArrayElementMiss(ctx, word);
}

// Non-zero when the element was recorded. An array the primitive's fixed layout does not carry, or carries narrower,
// would be lost: such an element is not recorded, and the caller leaves the recorder for the primitive.
template <uint32_t kFormat>
uint32_t G3VetchRecordArrayElementFastPath(GlContext& ctx, GLint element) {
  const G3VetchState& own = G3(ctx).vetchState;
  if ((own.primitiveLayout & vetch_layout::kPositions) != vetch_layout::kPosition3) return 0;
  constexpr uint32_t kColor = kFormat >> kFormatColorShift & 3;
  if (kColor != 0 &&
      !G3VetchLayoutTakes(ctx, kColor == 2 ? vetch_layout::kColor3 : vetch_layout::kColor4, vetch_layout::kColors)) {
    return 0;
  }
  if ((kFormat & kFormatNormal) != 0 && !G3VetchLayoutTakes(ctx, vetch_layout::kNormal, vetch_layout::kNormal))
    return 0;
  if ((kFormat & kFormatTexCoord) != 0 &&
      !G3VetchLayoutTakes(ctx, vetch_layout::kTexCoord2, vetch_layout::kTexCoords)) {
    return 0;
  }
  if (!G3VetchReserve(ctx, 0)) return 0;
  const ElementVertex vertex = ElementWords<kFormat>(ctx, own.primitiveLayout, element);
  if (vertex.count != own.vertexSize) return 0;
  const std::array<float, 3>& p = vertex.position;
  if (!G3VetchStageVertex(ctx, std::span(vertex.words.data(), vertex.count), p[0], p[1], p[2])) return 0;
  G3VetchAppendWord(ctx, ElementWord<kFormat>(ctx, element));
  return 1;
}

// A draw of a vertex-buffer layout that was recorded as its packets (more vertices than a buffer draw takes, or
// streams that it cannot describe) matches the packets' word: 0 then, and the cursor has passed it.
template <uint32_t kFormat>
uint32_t EitherForm(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t recorded = vetch.Current().compare[vetch.compareCursor];
  if (IsVetchMarker(recorded) || (recorded & ~kG3VetchModeChanged) <= GL_POLYGON) return 1;
  if (recorded != PacketsWord<kFormat>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count))) return 1;
  vetch.compareCursor += 1;
  return 0;
}

template <uint32_t kFormat>
uint32_t CompareBufferOrPackets(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t word = BufferDrawWord(ctx, kFormat, mode, first, static_cast<uint32_t>(count));
  if (vetch.Current().compare[vetch.compareCursor] == word) {
    vetch.compareCursor += 1;
    return 0;
  }
  if (EitherForm<kFormat>(ctx, mode, first, count) == 0) return 0;
  return G3VetchHandleDrawMiss(ctx, word);
}

template <size_t... kFormats>
constexpr std::array<G3VetchElementMember, 2 * kG3VetchFormats> MakeElementTable(std::index_sequence<kFormats...>) {
  return {G3VetchCompareArrayElementFastPath<kFormats>..., G3VetchRecordArrayElementFastPath<kFormats>...};
}

template <size_t... kFormats>
constexpr std::array<G3VetchDrawElementsMember, 2 * kG3VetchFormats> MakeDrawElementsTable(
    std::index_sequence<kFormats...>) {
  return {G3VetchCompareDrawElementsFastPath<kFormats>..., G3VetchRecordDrawElementsFastPath<kFormats>...};
}

template <size_t... kFormats>
constexpr std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> MakeDrawArraysTable(
    std::index_sequence<kFormats...>) {
  std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> table{G3VetchCompareDrawArraysFastPath<kFormats>...,
                                                                 G3VetchRecordDrawArraysFastPath<kFormats>...};
  table[0] = G3VetchCompareDrawArraysPosition;
  table[8] = table[24] = G3VetchCompareDrawArraysPositionNormal;
  table[kG3VetchRecordHalf + 0] = G3VetchRecordDrawArraysPosition;
  table[kG3VetchRecordHalf + 8] = G3VetchRecordDrawArraysPositionNormal;
  table[kG3VetchRecordHalf + 24] = G3VetchRecordDrawArraysPositionNormalTexture;
  return table;
}

}  // namespace

const std::array<G3VetchElementMember, 2 * kG3VetchFormats> G3VetchArrayElementFastPathTable =
    MakeElementTable(std::make_index_sequence<kG3VetchFormats>());
const std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> G3VetchDrawArraysFastPathTable =
    MakeDrawArraysTable(std::make_index_sequence<kG3VetchFormats>());
const std::array<G3VetchDrawElementsMember, 2 * kG3VetchFormats> G3VetchDrawElementsFastPathTable =
    MakeDrawElementsTable(std::make_index_sequence<kG3VetchFormats>());

uint32_t G3VetchCompareDrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return CompareBufferOrPackets<0>(ctx, mode, first, count);
}

uint32_t G3VetchCompareDrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return G3(ctx).paths.arrayFormatIndex & kFormatTexCoord ? CompareBufferOrPackets<24>(ctx, mode, first, count)
                                                          : CompareBufferOrPackets<8>(ctx, mode, first, count);
}

uint32_t G3VetchRecordDrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return RecordBufferDraw<0>(ctx, mode, first, count);
}
uint32_t G3VetchRecordDrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return RecordBufferDraw<8>(ctx, mode, first, count);
}
uint32_t G3VetchRecordDrawArraysPositionNormalTexture(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return RecordBufferDraw<24>(ctx, mode, first, count);
}

uint32_t G3VetchRecordDrawArraysImmediate(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return WithFormat(G3(ctx).paths.arrayFormatIndex, [&](auto format) {
    return RecordPackets<format()>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count));
  });
}

}  // namespace zrv::gl
