// The recorder's per-format array members: the draws of positions, of positions and normals, and of positions,
// normals and first-unit coordinates are recorded as one vertex-buffer draw of their own video memory; any fast-path
// format can be recorded as the register packets of immediate mode. Each draw's word is the hash of every vertex word.
#include <array>
#include <cstring>

#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/g3_packets.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/words.h"
#include "opengl/state/array_state.h"
#include "opengl/state/client_arrays.h"

namespace zrv::gl {
namespace {

using namespace g3;

constexpr uint32_t kMostBufferVertices = 0xFFFC;
constexpr uint32_t kBufferDrawRoomWords = 181 / 4;
constexpr uint32_t kBufferDrawReserveWords = 46;
constexpr uint32_t kFormatNormal = 0x8;
constexpr uint32_t kFormatTexCoord = 0x10;
constexpr uint32_t kFormatDouble = 0x1;
constexpr uint32_t kFormatColorShift = 1;

const std::byte* Element(const GlContext& ctx, uint32_t array, int64_t index) {
  return ctx.arrays->ArrayRecords[array].Element(index);
}

std::array<float, 3> PositionOf(const GlContext& ctx, uint32_t format, int64_t index) {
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
std::array<float, N> FloatsOf(const GlContext& ctx, uint32_t array, int64_t index) {
  std::array<float, N> values{};
  std::memcpy(values.data(), Element(ctx, array, index), sizeof values);
  return values;
}

bool NormalsAllEqual(const GlContext& ctx, int64_t first, uint32_t count) {
  const std::byte* normal = Element(ctx, kNormalArray, first);
  for (uint32_t i = 1; i < count; ++i) {
    if (std::memcmp(Element(ctx, kNormalArray, first + i), normal, 3 * sizeof(float)) != 0) return false;
  }
  return true;
}

// The word of a vertex-buffer draw: its format, mode and count, whether its normals are one, and every word.
uint32_t BufferDrawWord(const GlContext& ctx, uint32_t format, GLenum mode, GLint first, uint32_t count) {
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
    for (float c : PositionOf(ctx, format, first + i)) hasher.Add(c);
    if (normals && !shared) {
      for (float c : FloatsOf<3>(ctx, kNormalArray, first + i)) hasher.Add(c);
    }
    if (format & kFormatTexCoord) {
      for (float c : FloatsOf<2>(ctx, kTexCoordArray, first + i)) hasher.Add(c);
    }
  }
  return hasher.Word();
}

uint32_t CompareWord(GlContext& ctx, uint32_t word) {
  VetchContextState& vetch = Vetch(ctx);
  if (vetch.Current().compare[vetch.compareCursor] == word) {
    vetch.compareCursor += 1;
    return 0;
  }
  return G3VetchHandleDrawMiss(ctx, word);
}

template <uint32_t kFormat>
uint32_t CompareBufferDraw(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return CompareWord(ctx, BufferDrawWord(ctx, kFormat, mode, first, static_cast<uint32_t>(count)));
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

constexpr std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> MakeDrawArraysTable() {
  std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> table{};
  table[0] = G3VetchCompareDrawArraysPosition;
  table[8] = table[24] = G3VetchCompareDrawArraysPositionNormal;
  table[kG3VetchRecordHalf + 0] = G3VetchRecordDrawArraysPosition;
  table[kG3VetchRecordHalf + 8] = G3VetchRecordDrawArraysPositionNormal;
  table[kG3VetchRecordHalf + 24] = G3VetchRecordDrawArraysPositionNormalTexture;
  return table;
}

}  // namespace

// The element and element-array members are added format by format; a format without one leaves the recorder.
const std::array<G3VetchElementMember, 2 * kG3VetchFormats> G3VetchArrayElementFastPathTable{};
const std::array<G3VetchDrawArraysMember, 2 * kG3VetchFormats> G3VetchDrawArraysFastPathTable = MakeDrawArraysTable();
const std::array<G3VetchDrawElementsMember, 2 * kG3VetchFormats> G3VetchDrawElementsFastPathTable{};

uint32_t G3VetchCompareDrawArraysPosition(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return CompareBufferDraw<0>(ctx, mode, first, count);
}

uint32_t G3VetchCompareDrawArraysPositionNormal(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  return G3(ctx).paths.arrayFormatIndex & kFormatTexCoord ? CompareBufferDraw<24>(ctx, mode, first, count)
                                                          : CompareBufferDraw<8>(ctx, mode, first, count);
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
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t format = G3(ctx).paths.arrayFormatIndex;
  const auto n = static_cast<uint32_t>(count);
  const uint32_t color = format >> kFormatColorShift & 3;
  const uint32_t colorWords = color == 0 ? 0 : color == 1 ? 2 : color == 2 ? 4 : 5;
  const bool normals = (format & kFormatNormal) != 0, texCoords = (format & kFormatTexCoord) != 0;
  const uint64_t words = uint64_t{n} * (4 + colorWords + (normals ? 4 : 0) + (texCoords ? 3 : 0)) + 4;
  if (words >= UINT32_MAX || !G3VetchReserve(ctx, static_cast<uint32_t>(words))) return 2;
  uint32_t* const start = vetch.Current().CopyWord(vetch.copyWrite);
  uint32_t* at = start;
  G3VetchWordHasher hasher;
  hasher.Add(vetch_packet::kDrawPackets);
  const auto put = [&](uint32_t word) {
    *at++ = word;
    hasher.Add(word);
  };
  put(0x00000821);
  put(kPrimitiveCodes[mode]);
  const uint32_t* lastNormal = nullptr;
  for (uint32_t i = 0; i < n; ++i) {
    if (normals) {
      const auto* normal = reinterpret_cast<const uint32_t*>(Element(ctx, kNormalArray, first + i));
      if (lastNormal == nullptr || std::memcmp(lastNormal, normal, 3 * sizeof(uint32_t)) != 0) {
        put(vetch_packet::kNormal);
        for (int c = 0; c < 3; ++c) put(normal[c]);
      }
      lastNormal = normal;
    }
    if (color != 0) {
      const auto* value = reinterpret_cast<const uint32_t*>(Element(ctx, kColorArray, first + i));
      put(color == 1 ? vetch_packet::kPackedColor : color == 2 ? vetch_packet::kColor3 : vetch_packet::kColor4);
      for (uint32_t c = 0; c + 1 < colorWords; ++c) put(value[c]);
    }
    if (texCoords) {
      const auto* value = reinterpret_cast<const uint32_t*>(Element(ctx, kTexCoordArray, first + i));
      put(vetch_packet::kTexCoord2);
      put(value[0]);
      put(value[1]);
    }
    const std::array<float, 3> position = PositionOf(ctx, format, first + i);
    put(vetch_packet::kPosition3);
    for (float c : position) put(std::bit_cast<uint32_t>(c));
    G3VetchWidenGroup(ctx, position[0], position[1], position[2]);
  }
  put(0x0000092B);
  put(0);
  vetch.copyWrite += static_cast<uint32_t>(at - start);
  G3VetchAppendClosingWord(ctx, hasher.Word());
  return 0;
}

}  // namespace zrv::gl
