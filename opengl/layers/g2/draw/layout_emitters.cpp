/*
 * Writes the application's vertex arrays into the command stream as register packets, with a set
 * of emitters instantiated for each array layout and looked up by its format value in the tables
 * at the end. A bulk draw goes through DrawArray or DrawIndexed, which first secure room for the
 * whole primitive, to WritePrimitive, which puts the begin and end packets around the vertices of
 * WriteVertices. If the room is still short after a flush, the generic core path draws the
 * primitive instead. G2EmitArrayElement sends a single element with no begin or end packet, so it
 * counts on a primitive that is already open.
 */
#include "opengl/layers/g2/draw/fast_path.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "opengl/context/context.h"
#include "opengl/context/gl_error.h"
#include "opengl/core/vertex/array_draw.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/layers/common/stream.h"
#include "opengl/layers/g2/attribute_packets.h"
#include "opengl/layers/g2/draw/array_emitters.h"
#include "opengl/layers/g2/draw/color_entries.h"
#include "opengl/layers/g2/draw/primitive_codes.h"
#include "opengl/layers/g2/state.h"
#include "opengl/state/array_state.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {
namespace {

using namespace g2;

// The packet that opens a primitive and the one that ends it each carry a single value behind a
// header word, so the framing costs 2 * (1 + 1) = 4 words.
constexpr uint32_t kFramingWords = 2 * PacketWords(1);

// What one layout copies, and how an element of each of its arrays is written.
template <G2FastPathFormat kFormat>
struct Layout {
  static constexpr bool kDoublePosition = (kFormat & G2_FAST_PATH_POSITION_DOUBLE) != 0;
  // The colour is a field of several bits, not a flag: zero means that no colour array is sent,
  // and the other values choose between the forms in Color().
  static constexpr G2FastPathFormat kColor = kFormat & G2_FAST_PATH_COLOR_MASK;
  static constexpr bool kNormal = (kFormat & G2_FAST_PATH_NORMAL) != 0;
  static constexpr bool kTexCoord = (kFormat & G2_FAST_PATH_TEXCOORD0) != 0;
  // Room in the stream is reserved from this number, so it must cover all that the writers below
  // put out for one vertex. Float positions with normals, for instance, take (1 + 3) + (1 + 3) = 8
  // words. A change to a writer must be matched here.
  static constexpr uint32_t kVertexWords = G2FastPathVertexWords(kFormat);
  // The generic loop that sends the same arrays.
  static constexpr uint32_t kElementLoop =
      (kColor != 0 ? kLoopColor : 0) | (kNormal ? kLoopNormal : 0) | (kTexCoord ? kLoopTexCoord0 : 0);

  // Sends `words` consecutive registers from `first` on, with the element's bits unchanged. The
  // memcpy makes no demand on the alignment of the application's pointer, which may be any byte
  // address.
  static void Copy(PacketWriter& out, Register first, const std::byte* element, uint32_t words) {
    out.Put(RegistersHeader(first, words));
    std::memcpy(out.Skip(words), element, words * kWordBytes);
  }

  static void TexCoord(PacketWriter& out, const std::byte* element) { Copy(out, kTexCoord0, element, 2); }
  static void Normal(PacketWriter& out, const std::byte* element) { Copy(out, g2::kNormal, element, 3); }
  static void Color(PacketWriter& out, const std::byte* element) {
    // At most one of these three tests holds for a layout. The packed form is a single word with a
    // register of its own; both float forms start at the same register and differ in the number of
    // values sent.
    if constexpr (kColor == G2_FAST_PATH_COLOR_UBYTE4) Copy(out, kPackedColor, element, 1);
    if constexpr (kColor == G2_FAST_PATH_COLOR_FLOAT3) Copy(out, g2::kColor, element, 3);
    if constexpr (kColor == G2_FAST_PATH_COLOR_FLOAT4) Copy(out, g2::kColor, element, 4);
  }
  static void Position(PacketWriter& out, const std::byte* element) {
    // The registers take floats, so doubles can't be copied as they are. They go through a local
    // array first, as the element may not be aligned for a double, and are then narrowed; the
    // packet is as long as that of float positions.
    if constexpr (kDoublePosition) {
      double xyz[3];
      std::memcpy(xyz, element, sizeof xyz);
      out.Write(kPosition, static_cast<float>(xyz[0]), static_cast<float>(xyz[1]), static_cast<float>(xyz[2]));
    } else {
      Copy(out, kPosition, element, 3);
    }
  }
};

const std::byte* Element(const GlContext& ctx, uint32_t slot, int64_t index) {
  return ctx.arrays->ArrayRecords[slot].Element(index);
}

template <G2FastPathFormat kFormat>
void G2EmitArrayElement(GlContext& ctx, GLint index) {
  using L = Layout<kFormat>;
  // Holds the stream address of the latest packet for each attribute. An address is taken before
  // its packet is written, so it points at the header word; taking it afterwards would name the
  // packet that follows.
  G2State::AttributePackets& remembered = G2(ctx).attributePackets;
  PacketWriter out = StreamWriter(ctx);
  if constexpr (L::kTexCoord) {
    remembered.texCoord0 = ctx.cursor->CommandWritePointer;
    L::TexCoord(out, Element(ctx, kTexCoordArray, index));
  }
  if constexpr (L::kColor != 0) {
    remembered.color = ctx.cursor->CommandWritePointer;
    L::Color(out, Element(ctx, kColorArray, index));
  }
  if constexpr (L::kNormal) {
    remembered.normal = ctx.cursor->CommandWritePointer;
    L::Normal(out, Element(ctx, kNormalArray, index));
  }
  // The position goes last, because a vertex takes the attributes that are current when its
  // position arrives. An attribute written behind it would count for the next vertex.
  L::Position(out, Element(ctx, kVertexArray, index));
  G2AfterDirectPacket(ctx);
}

// For arrays that no layout fits: the core reads the element and sends it through the context's
// immediate entries.
void EmitGenericArrayElement(GlContext& ctx, GLint index) { CoreEmitArrayElement(ctx, *ctx.immediate, index); }

// True when the stream holds `words` more, after one flush if need be.
bool MakeRoom(GlContext& ctx, uint64_t words) {
  // The flush comes only when the room is short, and only once. A false result after it means that
  // the primitive is larger than the stream can offer at all, so trying again would not help and
  // the caller has to take another way.
  if (ctx.cursor->FreeDwords() >= words) return true;
  KifFlushCommandBuffer(ctx);
  return ctx.cursor->FreeDwords() >= words;
}

template <G2FastPathFormat kFormat>
constexpr uint64_t PrimitiveWords(uint64_t count) {
  // Reckoned in 64 bits, as a large count would overflow 32: 2^30 vertices of 8 words are 2^33
  // words. It is an upper bound, since repeated normals may be dropped. For 100 such vertices it
  // gives 100 * 8 + 4 = 804.
  return count * Layout<kFormat>::kVertexWords + kFramingWords;
}

// Where the elements of one array lie, read once a draw: the stream's words may alias the array records, so the loop
// must not reach them through the context.
struct Source {
  // Copies the pointer and stride without touching the elements, so it may be done for an array
  // that the layout doesn't use.
  Source(const GlContext& ctx, uint32_t slot)
      : base(ctx.arrays->ArrayRecords[slot].pointer), stride(ctx.arrays->ArrayRecords[slot].effectiveStride) {}
  // The index is 64 bits wide, so the product with the stride is not cut to 32 bits for far
  // elements.
  const std::byte* Element(int64_t index) const { return base + index * stride; }
  const std::byte* base;
  ptrdiff_t stride;
};

// The arrays that a layout reads.
struct Sources {
  explicit Sources(const GlContext& ctx)
      : positions(ctx, kVertexArray),
        normals(ctx, kNormalArray),
        colors(ctx, kColorArray),
        texCoords(ctx, kTexCoordArray) {}
  Source positions, normals, colors, texCoords;
};

// The vertices of one primitive, vertex j being element indexOf(j). Dropping a normal that repeats the one before
// leaves the engine's current normal in force. When the layout's arrays share one stride (interleaved, or packed
// alike), an element's offset is worked out once for all of them.
template <G2FastPathFormat kFormat, bool kDropRepeatedNormals, bool kOneStride, typename IndexOf>
void WriteVertices(PacketWriter& out, const Sources& arrays, size_t count, IndexOf indexOf) {
  using L = Layout<kFormat>;
  // Null until the first vertex is written, so the first normal is sent whatever the engine held
  // before the primitive.
  [[maybe_unused]] const std::byte* previousNormal = nullptr;
  const ptrdiff_t stride = arrays.positions.stride;
#pragma GCC unroll 4
  for (size_t j = 0; j < count; ++j) {
    const int64_t index = indexOf(j);
    const ptrdiff_t offset = index * stride;
    const auto element = [&](const Source& source) {
      return kOneStride ? source.base + offset : source.Element(index);
    };
    if constexpr (L::kNormal) {
      const std::byte* normal = element(arrays.normals);
      // The comparison is of bits, not of float values, so 0.0 and -0.0 count as different and
      // both are sent. Looking at the preceding vertex alone is enough: if its normal was dropped,
      // it equalled the last one sent.
      if (!kDropRepeatedNormals || previousNormal == nullptr ||
          std::memcmp(normal, previousNormal, 3 * kWordBytes) != 0) {
        L::Normal(out, normal);
      }
      previousNormal = normal;
    }
    if constexpr (L::kColor != 0) L::Color(out, element(arrays.colors));
    if constexpr (L::kTexCoord) L::TexCoord(out, element(arrays.texCoords));
    L::Position(out, element(arrays.positions));
  }
}

template <G2FastPathFormat kFormat>
bool OneStride(const Sources& arrays) {
  using L = Layout<kFormat>;
  // The positions' stride is the measure, as every layout has positions. Arrays outside the layout
  // are not compared, since their strides play no part in the loop.
  const ptrdiff_t stride = arrays.positions.stride;
  return (!L::kNormal || arrays.normals.stride == stride) && (L::kColor == 0 || arrays.colors.stride == stride) &&
         (!L::kTexCoord || arrays.texCoords.stride == stride);
}

// One primitive of `count` vertices. The words go through a cursor of their own, stored back at the end; the
// vertices' cursor is handed to no call, so that it stays in a register.
template <G2FastPathFormat kFormat, bool kDropRepeatedNormals, typename IndexOf>
void WritePrimitive(GlContext& ctx, GLenum mode, size_t count, IndexOf indexOf) {
  // Read only after MakeRoom has returned, because a flush may move the write pointer.
  uint32_t* cursor = ctx.cursor->CommandWritePointer;
  PacketWriter(cursor).Write(kTclPrimitive, G2PrimitiveBeginWord(ctx, mode));
  const Sources arrays(ctx);
  uint32_t* at = cursor;
  PacketWriter out(at);
  // With positions alone there is only one stride, so sharing an offset gains nothing. Passing
  // this constant on as the template argument also spares those layouts a second copy of the loop.
  constexpr bool kSeveralArrays = kFormat != 0 && kFormat != G2_FAST_PATH_POSITION_DOUBLE;
  if (kSeveralArrays && OneStride<kFormat>(arrays)) {
    WriteVertices<kFormat, kDropRepeatedNormals, kSeveralArrays>(out, arrays, count, indexOf);
  } else {
    WriteVertices<kFormat, kDropRepeatedNormals, false>(out, arrays, count, indexOf);
  }
  cursor = at;
  PacketWriter(cursor).Write(kPrimitiveEnd, 0u);
  // Until this store the context still holds the old write pointer, so nothing called before it
  // may write to the stream through the context.
  ctx.cursor->CommandWritePointer = cursor;
}

template <G2FastPathFormat kFormat>
void DrawArray(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  // `count` must not be negative here, as it is widened to an unsigned number. Zero is allowed and
  // gives an empty primitive.
  if (!MakeRoom(ctx, PrimitiveWords<kFormat>(static_cast<uint64_t>(count)))) {
    ctx.immediate->glBegin(mode);
    // The loop is chosen by the arrays that the layout sends, and the end is formed in 64 bits so
    // that first + count can't overflow a GLint.
    CoreArrayElementLoops[Layout<kFormat>::kElementLoop](ctx, first, int64_t{first} + count);
    ctx.immediate->glEnd();
    return;
  }
  WritePrimitive<kFormat, true>(ctx, mode, static_cast<size_t>(count),
                                [first](size_t j) { return first + int64_t(j); });
}

template <G2FastPathFormat kFormat>
void DrawIndexed(GlContext& ctx, GLenum mode, const IndexList& list) {
  // The room is checked before the first word is written, so the generic path starts with no
  // half-written primitive in the stream.
  if (!MakeRoom(ctx, PrimitiveWords<kFormat>(list.count))) return CoreEmitIndexedVertices(ctx, mode, list);
  list.Visit([&](auto indices) {
    // Normals are sent for every vertex here, without the comparison that DrawArray makes. The
    // lambda is generic, so the loop is compiled for the index type it is given and doesn't test
    // the type at each vertex.
    WritePrimitive<kFormat, false>(ctx, mode, indices.size(), [indices](size_t j) { return int64_t{indices[j]}; });
  });
}

template <G2FastPathFormat kFormat>
void G2EmitDrawArrays(GlContext& ctx, GLenum mode, GLint first, GLsizei count) {
  DrawArray<kFormat>(ctx, mode, first, count);
}

template <G2FastPathFormat kFormat>
void G2EmitDrawElements(GlContext& ctx, GLenum mode, GLsizei count, GLenum type, const void* indices) {
  DrawIndexed<kFormat>(ctx, mode, {type, indices, static_cast<size_t>(count)});
}

template <G2FastPathFormat kFormat>
void G2EmitMultiDrawArrays(GlContext& ctx, GLenum mode, const GLint* firsts, const GLsizei* counts,
                           GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    // Empty entries are skipped before `first` is looked at, so a negative first with a count of
    // zero raises no error.
    if (counts[i] <= 0) continue;
    // A pair of a negative first is refused as glDrawArrays refuses it; the others are drawn.
    if (firsts[i] < 0) {
      IcdSetGlError(GL_INVALID_VALUE);
      continue;
    }
    // Each primitive secures its own room, so a flush may fall between two of them but not inside
    // one, and one that is too large falls back alone.
    DrawArray<kFormat>(ctx, mode, firsts[i], counts[i]);
  }
}

template <G2FastPathFormat kFormat>
void G2EmitMultiDrawElements(GlContext& ctx, GLenum mode, const GLsizei* counts, GLenum type,
                             const void* const* indices, GLsizei primitives) {
  for (GLsizei i = 0; i < primitives; ++i) {
    if (counts[i] > 0) DrawIndexed<kFormat>(ctx, mode, {type, indices[i], static_cast<size_t>(counts[i])});
  }
}

// One member for each layout.
template <typename Emitter, template <G2FastPathFormat> typename Member>
constexpr std::array<Emitter, kFastPathFormats> Family() {
  // The sequence runs from 0 to kFastPathFormats - 1, so the entry at index i is the emitter
  // instantiated for format i.
  return []<G2FastPathFormat... kFormats>(std::integer_sequence<G2FastPathFormat, kFormats...>) {
    return std::array<Emitter, kFastPathFormats>{Member<kFormats>::kEmit...};
  }
  (std::make_integer_sequence<G2FastPathFormat, kFastPathFormats>());
}

// A function template can't be passed as a template argument, so each emitter is wrapped in a
// struct that Family can take.
template <G2FastPathFormat k>
struct ArrayElementMember {
  static constexpr G2ArrayElementEmitter kEmit = G2EmitArrayElement<k>;
};
template <G2FastPathFormat k>
struct DrawArraysMember {
  static constexpr G2DrawArraysEmitter kEmit = G2EmitDrawArrays<k>;
};
template <G2FastPathFormat k>
struct DrawElementsMember {
  static constexpr G2DrawElementsEmitter kEmit = G2EmitDrawElements<k>;
};
template <G2FastPathFormat k>
struct MultiDrawArraysMember {
  static constexpr G2MultiDrawArraysEmitter kEmit = G2EmitMultiDrawArrays<k>;
};
template <G2FastPathFormat k>
struct MultiDrawElementsMember {
  static constexpr G2MultiDrawElementsEmitter kEmit = G2EmitMultiDrawElements<k>;
};

// No bit set means float positions and nothing else. Double positions have a bit of their own and
// so are neither of these two formats.
constexpr G2FastPathFormat kPositionOnly = 0;
constexpr G2FastPathFormat kPositionNormal = G2_FAST_PATH_NORMAL;

}  // namespace

// Has one entry more than there are layouts, so G2_FAST_PATH_NONE can be looked up like a format
// and leads to the generic emitter. Being constinit, the tables are filled at compile time and
// don't depend on the order of static initialisation.
constinit const std::array<G2ArrayElementEmitter, kFastPathFormats + 1> G2ArrayElementEmitters = [] {
  std::array<G2ArrayElementEmitter, kFastPathFormats + 1> table{};
  const auto members = Family<G2ArrayElementEmitter, ArrayElementMember>();
  std::copy(members.begin(), members.end(), table.begin());
  table[G2_FAST_PATH_NONE] = EmitGenericArrayElement;
  return table;
}();

// Positions alone, and positions with normals, go as the engine's vertex runs.
constinit const std::array<G2DrawArraysEmitter, kFastPathFormats> G2DrawArraysEmitters = [] {
  auto table = Family<G2DrawArraysEmitter, DrawArraysMember>();
  // Replaces the instantiated members after the family is built. The layouts with double positions
  // keep theirs.
  table[kPositionOnly] = G2DrawArraysPosition;
  table[kPositionNormal] = G2DrawArraysPositionNormal;
  return table;
}();

constinit const std::array<G2DrawElementsEmitter, kFastPathFormats> G2DrawElementsEmitters =
    Family<G2DrawElementsEmitter, DrawElementsMember>();

constinit const std::array<G2MultiDrawArraysEmitter, kFastPathFormats> G2MultiDrawArraysEmitters = [] {
  auto table = Family<G2MultiDrawArraysEmitter, MultiDrawArraysMember>();
  // The same two layouts as in G2DrawArraysEmitters are replaced, so single and multiple draws of
  // a format take matching paths.
  table[kPositionOnly] = G2MultiDrawArraysPosition;
  table[kPositionNormal] = G2MultiDrawArraysPositionNormal;
  return table;
}();

// Indexed draws have no replacements: each format uses its instantiated member.
constinit const std::array<G2MultiDrawElementsEmitter, kFastPathFormats> G2MultiDrawElementsEmitters =
    Family<G2MultiDrawElementsEmitter, MultiDrawElementsMember>();

}  // namespace zrv::gl
