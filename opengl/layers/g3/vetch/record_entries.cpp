// The record entries of the colour, normal, texture-coordinate and vertex commands. Outside a primitive an attribute
// call writes its register packet into the recording; inside one it only sets the current value, which the vertices
// carry. A vertex is staged in the open primitive's block. Every call appends the word that its compare entry forms.
#include "opengl/layers/g3/vetch/record_entries.h"

#include <array>
#include <bit>
#include <type_traits>

#include "opengl/base/call_if_set.h"
#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/vetch/attribute_calls.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/layers/g3/vetch/vetch_state.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {
namespace {

template <typename T, size_t N>
using Immediate = std::type_identity_t<void (*)(GlContext&, const std::array<T, N>&)>;

// The words of the kind's largest size in `bits` (one bit a size, the sizes ascending with the bits).
uint32_t Widest(uint32_t bits, uint32_t kind) { return std::bit_floor(bits & kind); }

template <typename Apply, typename Call>
void Record(const G3VetchCall& call, uint32_t bit, uint32_t kind, Apply apply, Call immediate) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchRecording(ctx)) return immediate(ctx);
  G3VetchState& own = *G3(ctx).vetchState;
  VetchContextState& vetch = Vetch(ctx);
  if (own.openPrimitive == kG3VetchNone) {
    if (!G3VetchReserve(ctx, call.count)) return immediate(ctx);
    uint32_t* at = vetch.Current().CopyWord(vetch.copyWrite);
    for (uint32_t i = 0; i < call.count; ++i) at[i] = call.words[i];
    vetch.copyWrite += call.count;
    own.attributesSet |= bit;
  } else {
    // Inside a primitive the call takes no command room, but a compare word: the reserve makes sure of it.
    if (own.blockOpen && !G3VetchLayoutTakes(ctx, bit, kind)) {
      G3VetchStopRecording(ctx);
      return immediate(ctx);
    }
    if (!G3VetchReserve(ctx, 0)) return immediate(ctx);
    // Before the first vertex two sizes of one attribute leave the larger, so the vertices keep every component.
    own.attributesSet = (own.attributesSet & ~kind) | Widest(own.attributesSet | bit, kind);
  }
  CallIfSet(ctx.layerVertices->SyncCurrentAttributes, ctx);
  apply(*ctx.current);
  G3VetchAppendWord(ctx, call.Word());
}

template <typename T, size_t N>
void RecordColor(const std::array<T, N>& c, Immediate<T, N> immediate) {
  const bool packed = std::is_same_v<T, GLubyte>;
  Record(
      G3VetchColorCall(c), N == 4 || packed ? vetch_layout::kColor4 : vetch_layout::kColor3, vetch_layout::kColors,
      [&](CurrentAttributes& current) { current.color = G3VetchColorValue(c); },
      [&](GlContext& ctx) { immediate(ctx, c); });
}

template <typename T>
void RecordNormal(const std::array<T, 3>& n, Immediate<T, 3> immediate) {
  Record(
      G3VetchNormalCall(n), vetch_layout::kNormal, vetch_layout::kNormal,
      [&](CurrentAttributes& current) {
        const std::array<float, 3> value = G3VetchNormalValue(n);
        for (int i = 0; i < 3; ++i) current.normals[0][i] = value[i];
      },
      [&](GlContext& ctx) { immediate(ctx, n); });
}

template <typename T, size_t N>
void RecordTexCoord(const std::array<T, N>& v, Immediate<T, N> immediate) {
  constexpr uint32_t kBits[] = {0, vetch_layout::kTexCoord2, vetch_layout::kTexCoord2, vetch_layout::kTexCoord3,
                                vetch_layout::kTexCoord4};
  Record(
      G3VetchTexCoordCall(v), kBits[N], vetch_layout::kTexCoords,
      [&](CurrentAttributes& current) {
        const std::array<float, 4> value = G3VetchTexCoordValue(v);
        for (int i = 0; i < 4; ++i) current.texCoords[0][i] = value[i];
      },
      [&](GlContext& ctx) { immediate(ctx, v); });
}

// The words of a vertex in the block: its position, then the current normal, colour and coordinates that the
// primitive's layout carries.
uint32_t StageWords(const CurrentAttributes& current, uint32_t layout, std::span<const float> position,
                    std::array<uint32_t, 16>& words) {
  uint32_t n = 0;
  const auto put = [&](std::span<const float> values) {
    for (float value : values) words[n++] = std::bit_cast<uint32_t>(value);
  };
  put(position);
  if (layout & vetch_layout::kNormal) put(std::span(current.normals[0].data(), 3));
  if (const uint32_t color = Widest(layout, vetch_layout::kColors); color != 0) {
    put(std::span(current.color.data(), color == vetch_layout::kColor3 ? 3 : 4));
  }
  if (const uint32_t tex = Widest(layout, vetch_layout::kTexCoords); tex != 0) {
    put(std::span(current.texCoords[0].data(), tex == vetch_layout::kTexCoord2   ? 2
                                               : tex == vetch_layout::kTexCoord3 ? 3
                                                                                 : 4));
  }
  return n;
}

template <typename T, size_t N>
void RecordVertex(const std::array<T, N>& v, Immediate<T, N> immediate) {
  GlContext& ctx = CurrentContext();
  if (!G3VetchRecording(ctx)) return immediate(ctx, v);
  G3VetchState& own = *G3(ctx).vetchState;
  // A vertex outside a primitive draws nothing.
  if (own.openPrimitive == kG3VetchNone) return;
  constexpr uint32_t bit = N == 2   ? vetch_layout::kPosition2
                           : N == 3 ? vetch_layout::kPosition3
                                    : vetch_layout::kPosition4;
  const G3VetchCall call = G3VetchVertexCall(v);
  // Another position size than the block's would not fit its vertices.
  if (own.blockOpen && (own.primitiveLayout & vetch_layout::kPositions) != bit) {
    G3VetchStopRecording(ctx);
    return immediate(ctx, v);
  }
  own.attributesSet = (own.attributesSet & ~vetch_layout::kPositions) | bit;
  if (!own.blockOpen && !G3VetchOpenFirstBlock(ctx)) return immediate(ctx, v);
  if (!G3VetchReserve(ctx, 0)) return immediate(ctx, v);
  const std::array<float, N> position = G3VetchValues(v);
  std::array<uint32_t, 16> words{};
  const uint32_t n = StageWords(*ctx.current, own.primitiveLayout, position, words);
  if (n != own.vertexSize) {
    G3VetchStopRecording(ctx);
    return immediate(ctx, v);
  }
  // A vertex of four components has no box in object space: the group it lies in is never left out.
  if constexpr (N == 4) Vetch(ctx).groupsAllowed = false;
  const float z = N >= 3 ? position[2] : 0.0f;
  if (!G3VetchStageVertex(ctx, std::span(words.data(), n), position[0], position[1], z)) return immediate(ctx, v);
  G3VetchAppendWord(ctx, call.Word());
}

#define ZRV_RECORD_V(kind, name, T, N)                                                                           \
  void G3VetchRecord##name##v(const T* v) {                                                                      \
    std::array<T, N> a{};                                                                                        \
    for (size_t i = 0; i < N; ++i) a[i] = v[i];                                                                  \
    Record##kind<T>(a, [](GlContext& ctx, const std::array<T, N>& x) { ctx.immediate->gl##name##v(x.data()); }); \
  }
#define ZRV_RECORD_1(kind, name, T)                                                                    \
  void G3VetchRecord##name(T a) {                                                                      \
    Record##kind<T>(std::array<T, 1>{a},                                                               \
                    [](GlContext& ctx, const std::array<T, 1>& x) { ctx.immediate->gl##name(x[0]); }); \
  }                                                                                                    \
  ZRV_RECORD_V(kind, name, T, 1)
#define ZRV_RECORD_2(kind, name, T)                                                                          \
  void G3VetchRecord##name(T a, T b) {                                                                       \
    Record##kind<T>(std::array<T, 2>{a, b},                                                                  \
                    [](GlContext& ctx, const std::array<T, 2>& x) { ctx.immediate->gl##name(x[0], x[1]); }); \
  }                                                                                                          \
  ZRV_RECORD_V(kind, name, T, 2)
#define ZRV_RECORD_3(kind, name, T)                                                                                \
  void G3VetchRecord##name(T a, T b, T c) {                                                                        \
    Record##kind<T>(std::array<T, 3>{a, b, c},                                                                     \
                    [](GlContext& ctx, const std::array<T, 3>& x) { ctx.immediate->gl##name(x[0], x[1], x[2]); }); \
  }                                                                                                                \
  ZRV_RECORD_V(kind, name, T, 3)
#define ZRV_RECORD_4(kind, name, T)                                                               \
  void G3VetchRecord##name(T a, T b, T c, T d) {                                                  \
    Record##kind<T>(std::array<T, 4>{a, b, c, d}, [](GlContext& ctx, const std::array<T, 4>& x) { \
      ctx.immediate->gl##name(x[0], x[1], x[2], x[3]);                                            \
    });                                                                                           \
  }                                                                                               \
  ZRV_RECORD_V(kind, name, T, 4)

#define ZRV_RECORD_ENTRY(kind, name, T, N) ZRV_RECORD_##N(kind, name, T)
ZRV_G3_VETCH_ATTRIBUTE_COMMANDS(ZRV_RECORD_ENTRY)

}  // namespace

// After the first vertex a primitive's layout is fixed: an attribute that it does not carry, or carries with fewer
// components than the call gives, while the block holds it as a constant or narrower, would be lost.
bool G3VetchLayoutTakes(GlContext& ctx, uint32_t bit, uint32_t kind) {
  const G3VetchState& own = *G3(ctx).vetchState;
  const uint32_t carried = Widest(own.primitiveLayout, kind);
  if (carried != 0) return carried >= bit;
  const VetchContextState& vetch = Vetch(ctx);
  const uint32_t format = *vetch.Current().CopyWord(own.typeWord - 2);
  return (format & (Widest(kind, kind) << 13)) == 0;
}

#define ZRV_RECORD_PUT(kind, name, T, N) emit.gl##name = G3VetchRecord##name, emit.gl##name##v = G3VetchRecord##name##v;

void G3VetchInstallAttributeRecords(DispatchTable& emit) { ZRV_G3_VETCH_ATTRIBUTE_COMMANDS(ZRV_RECORD_PUT) }

}  // namespace zrv::gl
