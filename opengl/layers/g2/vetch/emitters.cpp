#include "opengl/layers/g2/vetch/emitters.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/core/vertex/index_lists.h"
#include "opengl/layers/common/packets.h"
#include "opengl/layers/common/vetch/hash.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/state.h"
#include "opengl/layers/g2/vetch/vetch.h"
#include "opengl/state/array_state.h"
#include "opengl/state/current_state.h"

namespace zrv::gl {
namespace {

using namespace g2;

constexpr uint32_t kMaxPositionRun = 5461;        // Vertices of one position-list command.
constexpr uint32_t kMaxNormalPositionRun = 2730;  // Of one normal-and-position list.
constexpr G2FastPathFormat kPositionOnly = 0;
constexpr G2FastPathFormat kPositionNormal = G2_FAST_PATH_NORMAL;

// Where an emitter's words go: into the recording, or only into the hash of a call being compared.
struct HashSink {
  void Put(uint32_t word) { hasher.Add(word); }
  void Put(std::span<const uint32_t> words) { hasher.Add(words); }
  void Position(float, float, float) {}
  VetchHasher hasher;
};

struct CopySink {
  void Put(uint32_t word) {
    *at++ = word;
    hasher.Add(word);
  }
  void Put(std::span<const uint32_t> words) {
    at = std::copy(words.begin(), words.end(), at);
    hasher.Add(words);
  }
  void Position(float x, float y, float z) { group->Widen(x, y, z); }
  uint32_t* at;
  VetchGroupRecord* group;
  VetchHasher hasher;
};

std::span<const uint32_t> WordsAt(const std::byte* element, uint32_t words) {
  return {reinterpret_cast<const uint32_t*>(element), words};
}

uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

const std::byte* Element(const GlContext& ctx, uint32_t slot, int64_t index) {
  return ctx.arrays->ArrayRecords[slot].Element(index);
}

// What one layout sends of an element, and how.
template <G2FastPathFormat kFormat>
struct Layout {
  static constexpr bool kDoublePosition = (kFormat & G2_FAST_PATH_POSITION_DOUBLE) != 0;
  static constexpr G2FastPathFormat kColor = kFormat & G2_FAST_PATH_COLOR_MASK;
  static constexpr bool kNormal = (kFormat & G2_FAST_PATH_NORMAL) != 0;
  static constexpr bool kTexCoord = (kFormat & G2_FAST_PATH_TEXCOORD0) != 0;
  static constexpr uint32_t kColorWords = kColor == G2_FAST_PATH_COLOR_UBYTE4   ? 1
                                          : kColor == G2_FAST_PATH_COLOR_FLOAT3 ? 3
                                                                                : 4;

  static std::array<float, 3> PositionOf(const GlContext& ctx, int64_t index) {
    const std::byte* element = Element(ctx, kVertexArray, index);
    std::array<float, 3> xyz;
    if constexpr (kDoublePosition) {
      double values[3];
      std::memcpy(values, element, sizeof values);
      for (size_t i = 0; i < 3; ++i) xyz[i] = static_cast<float>(values[i]);
    } else {
      std::memcpy(xyz.data(), element, sizeof xyz);
    }
    return xyz;
  }

  template <typename Sink>
  static void TexCoord(Sink& out, const GlContext& ctx, int64_t index) {
    out.Put(RegistersHeader(kTexCoord0, 2));
    out.Put(WordsAt(Element(ctx, kTexCoordArray, index), 2));
  }
  template <typename Sink>
  static void Color(Sink& out, const GlContext& ctx, int64_t index) {
    out.Put(RegistersHeader(kColor == G2_FAST_PATH_COLOR_UBYTE4 ? kPackedColor : g2::kColor, kColorWords));
    out.Put(WordsAt(Element(ctx, kColorArray, index), kColorWords));
  }
  template <typename Sink>
  static void Normal(Sink& out, const std::byte* normal) {
    out.Put(RegistersHeader(g2::kNormal, 3));
    out.Put(WordsAt(normal, 3));
  }
  template <typename Sink>
  static void Position(Sink& out, const GlContext& ctx, int64_t index) {
    const std::array<float, 3> xyz = PositionOf(ctx, index);
    out.Put(RegistersHeader(kPosition, 3));
    out.Put(Bits(xyz[0])), out.Put(Bits(xyz[1])), out.Put(Bits(xyz[2]));
    out.Position(xyz[0], xyz[1], xyz[2]);
  }

  // The packets of one element, in the order of the layer's element emitters: coordinates, colour, normal, position.
  template <typename Sink>
  static void EmitElement(Sink& out, const GlContext& ctx, int64_t index) {
    if constexpr (kTexCoord) TexCoord(out, ctx, index);
    if constexpr (kColor != 0) Color(out, ctx, index);
    if constexpr (kNormal) Normal(out, Element(ctx, kNormalArray, index));
    Position(out, ctx, index);
  }

  // What the layer's entries would keep of an element's attributes.
  static void ApplyElement(GlContext& ctx, int64_t index) {
    G2State& state = G2(ctx);
    VetchSettleAttributes(ctx);  // An earlier matched call's value must not come after this one.
    if constexpr (kTexCoord) {
      float st[2];
      std::memcpy(st, Element(ctx, kTexCoordArray, index), sizeof st);
      ctx.current->texCoords[0] = {st[0], st[1], 0.0f, 1.0f};
      state.attributePackets.texCoord0 = nullptr;
    }
    if constexpr (kColor == G2_FAST_PATH_COLOR_UBYTE4) {
      const auto* bytes = reinterpret_cast<const GLubyte*>(Element(ctx, kColorArray, index));
      for (size_t i = 0; i < 4; ++i) ctx.current->color[i] = static_cast<float>(bytes[i]) / 255.0f;
    } else if constexpr (kColor != 0) {
      float rgba[4] = {0, 0, 0, 1};
      std::memcpy(rgba, Element(ctx, kColorArray, index), kColorWords * kWordBytes);
      ctx.current->color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    if constexpr (kColor != 0) state.attributePackets.color = nullptr;
    if constexpr (kNormal) {
      float n[3];
      std::memcpy(n, Element(ctx, kNormalArray, index), sizeof n);
      ctx.current->normals[0] = {n[0], n[1], n[2]};
      state.attributePackets.normal = nullptr;
    }
  }

  // The words of a whole draw, as the layer's draw emitters write them: normal, colour, coordinates, position for each
  // vertex, where a range drops a normal that repeats the one before; positions alone, and positions with normals, of
  // a range go as vertex runs.
  template <bool kRange, typename Sink, typename IndexOf>
  static void EmitDraw(Sink& out, GlContext& ctx, GLenum mode, uint32_t count, IndexOf indexOf) {
    out.hasher.Add(mode);
    out.Put(RegistersHeader(kTclPrimitive, 1));
    out.Put(G2PrimitiveBeginWord(ctx, mode));
    if constexpr (kRange && (kFormat == kPositionOnly || kFormat == kPositionNormal)) {
      EmitRuns(out, ctx, count, indexOf(0));
    } else {
      [[maybe_unused]] const std::byte* previousNormal = nullptr;
      for (uint32_t j = 0; j < count; ++j) {
        const int64_t index = indexOf(j);
        if constexpr (kNormal) {
          const std::byte* normal = Element(ctx, kNormalArray, index);
          if (!kRange || previousNormal == nullptr || std::memcmp(normal, previousNormal, 3 * kWordBytes) != 0) {
            Normal(out, normal);
          }
          previousNormal = normal;
        }
        if constexpr (kColor != 0) Color(out, ctx, index);
        if constexpr (kTexCoord) TexCoord(out, ctx, index);
        Position(out, ctx, index);
      }
    }
    out.Put(RegistersHeader(kPrimitiveEnd, 1));
    out.Put(0u);
  }

  static bool EqualNormals(const GlContext& ctx, int64_t first, uint32_t count) {
    const std::byte* normal = Element(ctx, kNormalArray, first);
    for (uint32_t i = 1; i < count; ++i) {
      if (std::memcmp(normal, Element(ctx, kNormalArray, first + i), 3 * kWordBytes) != 0) return false;
    }
    return true;
  }

  template <typename Sink>
  static void EmitRuns(Sink& out, GlContext& ctx, uint32_t count, int64_t first) {
    const bool equalNormals = kNormal && EqualNormals(ctx, first, count);
    if (equalNormals) Normal(out, Element(ctx, kNormalArray, first));
    const bool withNormals = kNormal && !equalNormals;
    const uint32_t run = withNormals ? kMaxNormalPositionRun : kMaxPositionRun;
    for (uint32_t done = 0; done < count;) {
      const uint32_t k = std::min(run, count - done);
      out.Put(CommandHeader(withNormals ? kNormalPositionRun : kPositionRun, (withNormals ? 6 : 3) * k));
      for (uint32_t j = done; j < done + k; ++j) {
        if (withNormals) out.Put(WordsAt(Element(ctx, kNormalArray, first + j), 3));
        const std::array<float, 3> xyz = PositionOf(ctx, first + j);
        out.Put(Bits(xyz[0])), out.Put(Bits(xyz[1])), out.Put(Bits(xyz[2]));
        out.Position(xyz[0], xyz[1], xyz[2]);
      }
      done += k;
    }
  }

  // The most words that a draw writes, in 64 bits so that no count wraps.
  static uint64_t DrawWords(uint64_t count, bool range) {
    if (range && kFormat == kPositionOnly) return count / kMaxPositionRun + 3 * count + 5;
    if (range && kFormat == kPositionNormal) return count / kMaxNormalPositionRun + 6 * count + 9;
    return G2FastPathVertexWords(kFormat) * count + 4;
  }
};

void CloseGroupAtDraw(VetchContextState& vetch, uint32_t word) {
  VetchRecording& recording = vetch.Current();
  const uint32_t at = vetch.compareCursor;
  const uint32_t group = recording.groupsUsed;
  recording.groups[group].copyEnd = recording.pointers[at];
  recording.groups[group].word = word;
  recording.compare[at] = kVetchMarkerGroup;
  recording.pointers[at] = group;
  vetch.compareCursor += 1;
  recording.pointers[vetch.compareCursor] = vetch.copyWrite;
  recording.groupsUsed += 1;
  recording.groups[recording.groupsUsed] = {};
  vetch.groupStart = vetch.copyWrite;
  vetch.primitive.lastEndCompare = kVetchNoPosition;
  vetch.groupsAllowed = true;
}

template <G2FastPathFormat kFormat, bool kRange, typename IndexOf>
uint32_t CompareDraw(GlContext& ctx, GLenum mode, uint32_t count, IndexOf indexOf) {
  VetchContextState& vetch = Vetch(ctx);
  HashSink sink;
  Layout<kFormat>::template EmitDraw<kRange>(sink, ctx, mode, count, indexOf);
  const uint32_t word = sink.hasher.Word();
  if (vetch.compareCursor.Peek() == word) {
    vetch.compareCursor += 1;
    return 0;
  }
  return VetchDrawMiss(ctx, word);
}

template <G2FastPathFormat kFormat, bool kRange, typename IndexOf>
uint32_t RecordDraw(GlContext& ctx, GLenum mode, uint32_t count, IndexOf indexOf) {
  VetchContextState& vetch = Vetch(ctx);
  const uint64_t words = Layout<kFormat>::DrawWords(count, kRange);
  if (words > UINT32_MAX) return kVetchDrawNoRoom;
  if (!VetchHasRoom(vetch, static_cast<uint32_t>(words)) && !VetchReserveStream(ctx, static_cast<uint32_t>(words))) {
    return kVetchDrawNoRoom;
  }
  VetchRecording& recording = vetch.Current();
  CopySink sink{.at = recording.CopyWord(vetch.copyWrite), .group = &recording.groups[recording.groupsUsed]};
  Layout<kFormat>::template EmitDraw<kRange>(sink, ctx, mode, count, indexOf);
  const uint32_t word = sink.hasher.Word();
  VetchAppendCall(ctx, std::span<const uint32_t>(recording.CopyWord(vetch.copyWrite), sink.at), word);
  if (VetchGroupEnds(vetch)) {
    vetch.compareCursor -= 1;
    CloseGroupAtDraw(vetch, word);
  }
  return kVetchDrawRecorded;
}

template <G2FastPathFormat kFormat>
uint32_t G2CompareArrayElement(GlContext& ctx, GLint index) {
  VetchContextState& vetch = Vetch(ctx);
  HashSink sink;
  Layout<kFormat>::EmitElement(sink, ctx, index);
  const uint32_t word = sink.hasher.Word();
  const uint32_t expected = vetch.compareCursor.Take();
  if (expected != word && VetchArrayElementMiss(ctx, word) != 0) return 1;
  Layout<kFormat>::ApplyElement(ctx, index);
  return 0;
}

template <G2FastPathFormat kFormat>
uint32_t G2RecordArrayElement(GlContext& ctx, GLint index) {
  VetchContextState& vetch = Vetch(ctx);
  constexpr uint32_t kWords = G2FastPathVertexWords(kFormat);
  if (!VetchHasRoom(vetch, kWords) && !VetchReserveStream(ctx, kWords)) return 0;
  VetchRecording& recording = vetch.Current();
  uint32_t* const start = recording.CopyWord(vetch.copyWrite);
  CopySink sink{.at = start, .group = &recording.groups[recording.groupsUsed]};
  Layout<kFormat>::EmitElement(sink, ctx, index);
  VetchAppendCall(ctx, std::span<const uint32_t>(start, sink.at), sink.hasher.Word());
  vetch.primitive.vertices += 1;
  Layout<kFormat>::ApplyElement(ctx, index);
  return 1;
}

template <G2FastPathFormat kFormat>
uint32_t G2CompareDrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  const auto indexOf = [first](uint32_t j) { return int64_t{first} + j; };
  return CompareDraw<kFormat, true>(ctx, mode, static_cast<uint32_t>(count), indexOf);
}
template <G2FastPathFormat kFormat>
uint32_t G2RecordDrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  const auto indexOf = [first](uint32_t j) { return int64_t{first} + j; };
  return RecordDraw<kFormat, true>(ctx, mode, static_cast<uint32_t>(count), indexOf);
}

template <G2FastPathFormat kFormat>
uint32_t G2CompareDrawElements(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  const auto whole = static_cast<uint32_t>(count);
  return IndexList{type, indices, whole}.Visit([&](auto span) {
    return CompareDraw<kFormat, false>(ctx, mode, whole, [span](uint32_t j) { return int64_t{span[j]}; });
  });
}
template <G2FastPathFormat kFormat>
uint32_t G2RecordDrawElements(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  const auto whole = static_cast<uint32_t>(count);
  return IndexList{type, indices, whole}.Visit([&](auto span) {
    return RecordDraw<kFormat, false>(ctx, mode, whole, [span](uint32_t j) { return int64_t{span[j]}; });
  });
}

// Both halves of a table, one member of each for every layout.
template <typename Emitter, template <G2FastPathFormat, bool> typename Member>
constexpr std::array<Emitter, 2 * kFastPathFormats> Halves() {
  return []<G2FastPathFormat... kFormats>(std::integer_sequence<G2FastPathFormat, kFormats...>) {
    return std::array<Emitter, 2 * kFastPathFormats>{Member<kFormats, true>::kEmit...,
                                                     Member<kFormats, false>::kEmit...};
  }
  (std::make_integer_sequence<G2FastPathFormat, kFastPathFormats>());
}

template <G2FastPathFormat k, bool kCompare>
struct ElementMember {
  static constexpr G2VetchElementEmitter kEmit = kCompare ? G2CompareArrayElement<k> : G2RecordArrayElement<k>;
};
template <G2FastPathFormat k, bool kCompare>
struct ArraysMember {
  static constexpr G2VetchDrawArraysEmitter kEmit = kCompare ? G2CompareDrawArrays<k> : G2RecordDrawArrays<k>;
};
template <G2FastPathFormat k, bool kCompare>
struct ElementsMember {
  static constexpr G2VetchDrawElementsEmitter kEmit = kCompare ? G2CompareDrawElements<k> : G2RecordDrawElements<k>;
};

}  // namespace

bool VetchGroupEnds(const VetchContextState& vetch) {
  const VetchRecording& recording = vetch.Current();
  return vetch.groupsAllowed && vetch.copyWrite - vetch.groupStart >= vetch.groupThreshold &&
         recording.groupsUsed + 1 < recording.groups.size();
}

constinit const std::array<G2VetchElementEmitter, 2 * kFastPathFormats> G2ArrayElementVetchEmitters =
    Halves<G2VetchElementEmitter, ElementMember>();
constinit const std::array<G2VetchDrawArraysEmitter, 2 * kFastPathFormats> G2DrawArraysVetchEmitters =
    Halves<G2VetchDrawArraysEmitter, ArraysMember>();
constinit const std::array<G2VetchDrawElementsEmitter, 2 * kFastPathFormats> G2DrawElementsVetchEmitters =
    Halves<G2VetchDrawElementsEmitter, ElementsMember>();

}  // namespace zrv::gl
