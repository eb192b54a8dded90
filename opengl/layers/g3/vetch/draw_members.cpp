// The recorder's per-format array members: the draws of positions, of positions and normals, and of positions,
// normals and first-unit coordinates are recorded as one vertex-buffer draw of their own video memory; any fast-path
// format can be recorded as the register packets of immediate mode. Each draw's word is the hash of every vertex word.
// Every member reads its elements through the fast paths' format trait, with a sink of its own.
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "opengl/base/call_if_set.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/fast_path_format.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/input_regs.h"
#include "opengl/layers/g3/validate/validate_state.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/array_state.h"
#include "opengl/state/client_arrays.h"
#include "opengl/state/current_state.h"
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kMostBufferVertices = 0xFFFC;
constexpr uint32_t kBufferDrawRoomWords = 181 / 4;
constexpr uint32_t kBufferDrawReserveWords = 46;
// Above the primitive mode in a buffered draw's hashed word: one normal stands for every vertex.
constexpr uint32_t kSharedNormalKey = 1u << 8;
constexpr uint32_t kFormatNormal = fast_path_index::Normal::kMask;
constexpr uint32_t kFormatTexCoord = fast_path_index::TexCoord::kMask;

[[gnu::always_inline]] inline const std::byte* Element(const GlContext& ctx, uint32_t array, int64_t index) {
  return ctx.arrays->ArrayRecords[array].Element(index);
}

// One element as the format trait walks it: its position (doubles narrowed), and where its other attributes lie.
struct ElementData {
  std::array<float, 3> position{};
  const std::byte* normal = nullptr;
  const std::byte* color = nullptr;
  const std::byte* texCoord = nullptr;

  template <FastAttribute kAttribute, uint32_t, uint32_t>
  [[gnu::always_inline]] void Packet(const std::byte* data) {
    if constexpr (kAttribute == FastAttribute::kPosition) std::memcpy(position.data(), data, sizeof position);
    if constexpr (kAttribute == FastAttribute::kNormal) normal = data;
    if constexpr (kAttribute == FastAttribute::kColor) color = data;
    if constexpr (kAttribute == FastAttribute::kTexCoord) texCoord = data;
  }
};

template <uint32_t kFormat>
[[gnu::always_inline]] inline ElementData ElementOf(const FastPathSources& sources, int64_t index) {
  ElementData element;
  WalkFastVertex<kFormat, FastPathOrder::kDraw>(element, sources, index);
  return element;
}

template <size_t N>
[[gnu::always_inline]] inline std::array<float, N> FloatsAt(const std::byte* at) {
  std::array<float, N> values{};
  std::memcpy(values.data(), at, sizeof values);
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
template <uint32_t kFormat>
[[gnu::always_inline]] inline uint32_t BufferDrawWord(const GlContext& ctx, GLenum mode, GLint first, uint32_t count) {
  using F = FastPathFormat<kFormat>;
  const bool shared = F::kNormal && NormalsAllEqual(ctx, first, count);
  const FastPathSources sources = FastPathSourcesOf(ctx);
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kDrawBuffer);
  hasher.Add(kFormat);
  hasher.Add(mode | (shared ? kSharedNormalKey : 0u));
  hasher.Add(count);
  if (shared) AddWords<3>(hasher, Element(ctx, kNormalArray, first));
  for (uint32_t i = 0; i < count; ++i) {
    const ElementData element = ElementOf<kFormat>(sources, int64_t{first} + i);
    AddWords<3>(hasher, element.position.data());
    if constexpr (F::kNormal) {
      if (!shared) AddWords<3>(hasher, element.normal);
    }
    if constexpr (F::kTexCoord) AddWords<2>(hasher, element.texCoord);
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
  if (shared) normal = FloatsAt<3>(Element(ctx, kNormalArray, first));
  uint32_t* out = nullptr;
  const uint32_t result = G3VetchRecordVertexBufferDraw(ctx, out, mode, n, vertexWords, n * vertexWords + constantWords,
                                                        flags, shared ? normal.data() : nullptr);
  if (result != 0) return result;
  const FastPathSources sources = FastPathSourcesOf(ctx);
  for (uint32_t i = 0; i < n; ++i) {
    const ElementData element = ElementOf<kFormat>(sources, int64_t{first} + i);
    const std::array<float, 3>& position = element.position;
    std::memcpy(out, position.data(), sizeof position);
    out += 3;
    if constexpr (kNormals) {
      if (varyingNormals) {
        std::memcpy(out, element.normal, 3 * sizeof(float));
        out += 3;
      }
    }
    if constexpr (kTexCoords) {
      std::memcpy(out, element.texCoord, 2 * sizeof(float));
      out += 2;
    }
    G3VetchWidenGroup(ctx, position[0], position[1], position[2]);
  }
  G3VetchAppendClosingWord(ctx, BufferDrawWord<kFormat>(ctx, mode, first, n));
  return 0;
}

// The elements of a draw: a range of the arrays, or an index list.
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

// Words of `count` vertices and the type and end packets; 0 when they would not fit in 32 bits.
template <uint32_t kFormat>
uint32_t PacketWords(uint32_t count) {
  const uint64_t words = uint64_t{count} * FastPathFormat<kFormat>::kVertexWords + 4;
  return words >= UINT32_MAX ? 0 : static_cast<uint32_t>(words);
}

// Each packet of the walk to `put`, word by word; a normal only where it differs from the one before it.
template <typename Put, typename Position>
struct PacketSink {
  Put& put;
  Position& position;
  std::array<uint32_t, 3> lastNormal{};
  bool normalSent = false;

  template <FastAttribute kAttribute, uint32_t kHeader, uint32_t kWords>
  [[gnu::always_inline]] void Packet(const std::byte* data) {
    std::array<uint32_t, kWords> words;
    std::memcpy(words.data(), data, sizeof words);
    if constexpr (kAttribute == FastAttribute::kNormal) {
      if (normalSent && words == lastNormal) return;
      lastNormal = words;
      normalSent = true;
    }
    put(kHeader);
    for (uint32_t word : words) put(word);
    if constexpr (kAttribute == FastAttribute::kPosition) position(std::bit_cast<std::array<float, 3>>(words));
  }
};

// The vertices of a draw as the register packets of immediate mode, in the order of the array draws: the type, each
// vertex by the format trait (its normal only where it changed), then the end. `put` takes every word in turn.
template <uint32_t kFormat, typename Indices, typename Put, typename Position>
[[gnu::always_inline]] inline void WalkPackets(const GlContext& ctx, GLenum mode, Indices indices, uint32_t n, Put put,
                                               Position position) {
  put(RegistersHeader(vertex_input::kPrimitiveType, 1));
  put(kPrimitiveCodes[mode]);
  const FastPathSources sources = FastPathSourcesOf(ctx);
  PacketSink<Put, Position> sink{put, position};
  for (uint32_t i = 0; i < n; ++i) WalkFastVertex<kFormat, FastPathOrder::kDraw>(sink, sources, indices(i));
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
  const uint32_t words = PacketWords<kFormat>(n);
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
  if (vetch.compareCursor.Peek() == word) {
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
  using F = FastPathFormat<kFormat>;
  ElementVertex vertex;
  const CurrentAttributes& current = *ctx.current;
  const ElementData element = ElementOf<kFormat>(FastPathSourcesOf(ctx), index);
  const auto put = [&](const float* values, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) vertex.words[vertex.count++] = std::bit_cast<uint32_t>(values[i]);
  };
  vertex.position = element.position;
  put(vertex.position.data(), 3);
  if (layout & vetch_layout::kNormal) {
    std::array<float, 3> normal{current.normals[0][0], current.normals[0][1], current.normals[0][2]};
    if constexpr (F::kNormal) normal = FloatsAt<3>(element.normal);
    put(normal.data(), 3);
  }
  if (const uint32_t colorBit = std::bit_floor(layout & vetch_layout::kColors); colorBit != 0) {
    std::array<float, 4> color = current.color;
    if constexpr (F::kColor == FastColor::kBytes) {
      std::array<GLubyte, 4> bytes{};
      std::memcpy(bytes.data(), element.color, 4);
      // Each byte times the float nearest 1/255.
      for (int c = 0; c < 4; ++c) color[c] = G3VetchComponent(bytes[c]);
    } else if constexpr (F::kColor == FastColor::kThreeFloats) {
      const std::array<float, 3> rgb = FloatsAt<3>(element.color);
      color = {rgb[0], rgb[1], rgb[2], 1.0f};
    } else if constexpr (F::kColor == FastColor::kFourFloats) {
      color = FloatsAt<4>(element.color);
    }
    put(color.data(), colorBit == vetch_layout::kColor3 ? 3 : 4);
  }
  if (const uint32_t texBit = std::bit_floor(layout & vetch_layout::kTexCoords); texBit != 0) {
    std::array<float, 4> coords = current.texCoords[0];
    if constexpr (F::kTexCoord) {
      const std::array<float, 2> st = FloatsAt<2>(element.texCoord);
      coords = {st[0], st[1], 0.0f, 1.0f};
    }
    put(coords.data(), texBit == vetch_layout::kTexCoord2 ? 2 : texBit == vetch_layout::kTexCoord3 ? 3 : 4);
  }
  return vertex;
}

// The element's word: its format and every word that its arrays give.
template <uint32_t kFormat>
[[gnu::always_inline]] inline uint32_t ElementWord(const ElementData& element) {
  using F = FastPathFormat<kFormat>;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kArrayElement);
  hasher.Add(kFormat);
  AddWords<3>(hasher, element.position.data());
  if constexpr (F::kNormal) AddWords<3>(hasher, element.normal);
  if constexpr (F::kColor != FastColor::kNone) AddWords<F::kColorWords>(hasher, element.color);
  if constexpr (F::kTexCoord) AddWords<2>(hasher, element.texCoord);
  return hasher.Word();
}

// An element leaves the current values of its arrays, as the immediate entries that it stands for do. A value that an
// immediate entry left in its packet is read back first, or it would later stand for the current one.
template <uint32_t kFormat>
void LeaveElementValues(GlContext& ctx, const ElementData& element) {
  using F = FastPathFormat<kFormat>;
  if constexpr (F::kColor != FastColor::kNone || F::kNormal || F::kTexCoord) {
    const g3::ReadBackPackets& readBack = G3(ctx).readBack;
    if (readBack.colorPacket != nullptr || readBack.normalPacket != nullptr || readBack.texCoord0Packet != nullptr)
        [[unlikely]] {
      CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
    }
    CurrentAttributes& current = *ctx.current;
    if constexpr (F::kColor == FastColor::kBytes) {
      std::array<GLubyte, 4> bytes{};
      std::memcpy(bytes.data(), element.color, 4);
      for (int c = 0; c < 4; ++c) current.color[c] = static_cast<float>(bytes[c]) / 255.0f;
    } else if constexpr (F::kColor == FastColor::kThreeFloats) {
      const std::array<float, 3> rgb = FloatsAt<3>(element.color);
      current.color = {rgb[0], rgb[1], rgb[2], 1.0f};
    } else if constexpr (F::kColor == FastColor::kFourFloats) {
      current.color = FloatsAt<4>(element.color);
    }
    if constexpr (F::kNormal) {
      const std::array<float, 3> normal = FloatsAt<3>(element.normal);
      for (int i = 0; i < 3; ++i) current.normals[0][i] = normal[i];
    }
    if constexpr (F::kTexCoord) {
      const std::array<float, 2> st = FloatsAt<2>(element.texCoord);
      current.texCoords[0] = {st[0], st[1], 0.0f, 1.0f};
    }
  }
}

template <uint32_t kFormat>
uint32_t G3VetchCompareArrayElementFastPath(GlContext& ctx, GLint element) {
  VetchContextState& vetch = Vetch(ctx);
  const ElementData data = ElementOf<kFormat>(FastPathSourcesOf(ctx), element);
  const uint32_t word = ElementWord<kFormat>(data);
  if (vetch.compareCursor.Take() != word && G3VetchHandleArrayElementMiss(ctx, word) != 0) {
    return 1;
  }
  LeaveElementValues<kFormat>(ctx, data);
  return 0;
}

// Non-zero when the element was recorded. An array the primitive's fixed layout does not carry, or carries narrower,
// would be lost: such an element is not recorded, and the caller leaves the recorder for the primitive.
template <uint32_t kFormat>
uint32_t G3VetchRecordArrayElementFastPath(GlContext& ctx, GLint element) {
  const G3VetchState& own = *G3(ctx).vetchState;
  if ((own.primitiveLayout & vetch_layout::kPositions) != vetch_layout::kPosition3) return 0;
  constexpr FastColor kColor = FastPathFormat<kFormat>::kColor;
  if (kColor != FastColor::kNone &&
      !G3VetchLayoutTakes(ctx, kColor == FastColor::kThreeFloats ? vetch_layout::kColor3 : vetch_layout::kColor4,
                          vetch_layout::kColors)) {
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
  const ElementData data = ElementOf<kFormat>(FastPathSourcesOf(ctx), element);
  LeaveElementValues<kFormat>(ctx, data);
  G3VetchAppendWord(ctx, ElementWord<kFormat>(data));
  return 1;
}

// A draw of a vertex-buffer layout that was recorded as its packets (more vertices than a buffer draw takes, or
// streams that it cannot describe) matches the packets' word: 0 then, and the cursor has passed it.
template <uint32_t kFormat>
uint32_t EitherForm(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t recorded = vetch.compareCursor.Peek();
  if (IsVetchMarker(recorded) || (recorded & ~kG3VetchModeChanged) <= GL_POLYGON) return 1;
  if (recorded != PacketsWord<kFormat>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count))) return 1;
  vetch.compareCursor += 1;
  return 0;
}

template <uint32_t kFormat>
uint32_t CompareBufferOrPackets(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t word = BufferDrawWord<kFormat>(ctx, mode, first, static_cast<uint32_t>(count));
  if (vetch.compareCursor.Peek() == word) {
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
  return G3(ctx).paths->arrayFormatIndex & kFormatTexCoord ? CompareBufferOrPackets<24>(ctx, mode, first, count)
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
  return WithFormat(G3(ctx).paths->arrayFormatIndex, [&](auto format) {
    return RecordPackets<format()>(ctx, mode, ArrayRange{first}, static_cast<uint32_t>(count));
  });
}

}  // namespace zrv::gl
