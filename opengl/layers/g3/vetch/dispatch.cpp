// The recorder's two process-wide tables on the third generation, and the compare entries of the colour, normal,
// texture-coordinate and vertex commands: each forms its call's word and checks it against the next recorded one.
#include "opengl/layers/g3/vetch/dispatch.h"

#include <array>
#include <type_traits>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/immediate/wrap.h"
#include "opengl/layers/g3/vetch/attribute_calls.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/state/context_proc.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {
namespace {

template <typename T, size_t N>
using Immediate = std::type_identity_t<void (*)(GlContext&, const std::array<T, N>&)>;

// Each entry forms its call's word and compares it with the recorded one. A matched call leaves the current value that
// the immediate entry would have left; a value of the same attribute that an immediate packet left pending is read back
// first, as it would otherwise later overwrite the matched one. Matched vertices leave nothing.
template <typename Apply, typename Immediate>
[[gnu::always_inline]] inline void Compare(GlContext& ctx, uint32_t word, Apply apply, Immediate immediate) {
  if (!G3VetchComparing(ctx)) return immediate(ctx);
  VetchContextState& vetch = Vetch(ctx);
  const uint32_t recorded = vetch.Current().compare[vetch.compareCursor++];
  if (word == recorded || G3VetchHandleMiss(ctx, word) == 0) return apply(ctx);
  immediate(ctx);
}

void SyncIfPending(GlContext& ctx, const uint32_t* packet) {
  if (packet != nullptr) G3SyncCurrentAttributes(ctx);
}

template <typename T, size_t N>
[[gnu::always_inline]] inline void CompareColor(const std::array<T, N>& c, Immediate<T, N> immediate) {
  GlContext& ctx = CurrentContext();
  Compare(
      ctx, G3VetchColorWord(c),
      [&](GlContext& ctx) {
        SyncIfPending(ctx, G3(ctx).immediate.colorPacket);
        ctx.current->color = G3VetchColorValue(c);
      },
      [&](GlContext& ctx) { immediate(ctx, c); });
}

template <typename T>
[[gnu::always_inline]] inline void CompareNormal(const std::array<T, 3>& n, Immediate<T, 3> immediate) {
  GlContext& ctx = CurrentContext();
  Compare(
      ctx, G3VetchNormalWord(n),
      [&](GlContext& ctx) {
        SyncIfPending(ctx, G3(ctx).immediate.normalPacket);
        const std::array<float, 3> value = G3VetchNormalValue(n);
        auto& normal = ctx.current->normals[0];
        for (int i = 0; i < 3; ++i) normal[i] = value[i];
      },
      [&](GlContext& ctx) { immediate(ctx, n); });
}

template <typename T, size_t N>
[[gnu::always_inline]] inline void CompareTexCoord(const std::array<T, N>& v, Immediate<T, N> immediate) {
  GlContext& ctx = CurrentContext();
  Compare(
      ctx, G3VetchTexCoordWord(v),
      [&](GlContext& ctx) {
        SyncIfPending(ctx, G3(ctx).immediate.texCoord0Packet);
        const std::array<float, 4> value = G3VetchTexCoordValue(v);
        auto& coords = ctx.current->texCoords[0];
        for (int i = 0; i < 4; ++i) coords[i] = value[i];
      },
      [&](GlContext& ctx) { immediate(ctx, v); });
}

template <typename T, size_t N>
[[gnu::always_inline]] inline void CompareVertex(const std::array<T, N>& v, Immediate<T, N> immediate) {
  GlContext& ctx = CurrentContext();
  Compare(
      ctx, G3VetchVertexWord(v), [](GlContext&) {}, [&](GlContext& ctx) { immediate(ctx, v); });
}

// The entries, each with its command's signature; on a miss the call goes to the context's immediate entry.
#define ZRV_VETCH_V(kind, name, T, N)                                                                             \
  void G3Vetch##name##v(const T* v) {                                                                             \
    std::array<T, N> a{};                                                                                         \
    for (size_t i = 0; i < N; ++i) a[i] = v[i];                                                                   \
    Compare##kind<T>(a, [](GlContext& ctx, const std::array<T, N>& x) { ctx.immediate->gl##name##v(x.data()); }); \
  }
#define ZRV_VETCH_1(kind, name, T)                                                                      \
  void G3Vetch##name(T a) {                                                                             \
    Compare##kind<T>(std::array<T, 1>{a},                                                               \
                     [](GlContext& ctx, const std::array<T, 1>& x) { ctx.immediate->gl##name(x[0]); }); \
  }                                                                                                     \
  ZRV_VETCH_V(kind, name, T, 1)
#define ZRV_VETCH_2(kind, name, T)                                                                            \
  void G3Vetch##name(T a, T b) {                                                                              \
    Compare##kind<T>(std::array<T, 2>{a, b},                                                                  \
                     [](GlContext& ctx, const std::array<T, 2>& x) { ctx.immediate->gl##name(x[0], x[1]); }); \
  }                                                                                                           \
  ZRV_VETCH_V(kind, name, T, 2)
#define ZRV_VETCH_3(kind, name, T)                                                                                  \
  void G3Vetch##name(T a, T b, T c) {                                                                               \
    Compare##kind<T>(std::array<T, 3>{a, b, c},                                                                     \
                     [](GlContext& ctx, const std::array<T, 3>& x) { ctx.immediate->gl##name(x[0], x[1], x[2]); }); \
  }                                                                                                                 \
  ZRV_VETCH_V(kind, name, T, 3)
#define ZRV_VETCH_4(kind, name, T)                                                                 \
  void G3Vetch##name(T a, T b, T c, T d) {                                                         \
    Compare##kind<T>(std::array<T, 4>{a, b, c, d}, [](GlContext& ctx, const std::array<T, 4>& x) { \
      ctx.immediate->gl##name(x[0], x[1], x[2], x[3]);                                             \
    });                                                                                            \
  }                                                                                                \
  ZRV_VETCH_V(kind, name, T, 4)

// Colours, normals, coordinates and vertices, by the type suffix of their commands.
#define ZRV_VETCH_TYPES(X) X(b, GLbyte) X(s, GLshort) X(i, GLint) X(f, GLfloat) X(d, GLdouble)
#define ZRV_VETCH_UNSIGNED(X) X(ub, GLubyte) X(us, GLushort) X(ui, GLuint)
#define ZRV_VETCH_COORD_TYPES(X) X(d, GLdouble) X(f, GLfloat) X(i, GLint) X(s, GLshort)

#define ZRV_VETCH_COLOR(suffix, T) ZRV_VETCH_3(Color, Color3##suffix, T) ZRV_VETCH_4(Color, Color4##suffix, T)
ZRV_VETCH_TYPES(ZRV_VETCH_COLOR)
ZRV_VETCH_UNSIGNED(ZRV_VETCH_COLOR)
#define ZRV_VETCH_NORMAL(suffix, T) ZRV_VETCH_3(Normal, Normal3##suffix, T)
ZRV_VETCH_TYPES(ZRV_VETCH_NORMAL)
#define ZRV_VETCH_TEXCOORD(suffix, T)         \
  ZRV_VETCH_1(TexCoord, TexCoord1##suffix, T) \
  ZRV_VETCH_2(TexCoord, TexCoord2##suffix, T) \
  ZRV_VETCH_3(TexCoord, TexCoord3##suffix, T) ZRV_VETCH_4(TexCoord, TexCoord4##suffix, T)
ZRV_VETCH_COORD_TYPES(ZRV_VETCH_TEXCOORD)
#define ZRV_VETCH_VERTEX(suffix, T)       \
  ZRV_VETCH_2(Vertex, Vertex2##suffix, T) \
  ZRV_VETCH_3(Vertex, Vertex3##suffix, T) ZRV_VETCH_4(Vertex, Vertex4##suffix, T)
ZRV_VETCH_COORD_TYPES(ZRV_VETCH_VERTEX)

#define ZRV_VETCH_PUT(name) table.gl##name = G3Vetch##name, table.gl##name##v = G3Vetch##name##v;

void InstallAttributeCompares(DispatchTable& table) {
#define ZRV_VETCH_PUT_COLOR(suffix, T) ZRV_VETCH_PUT(Color3##suffix) ZRV_VETCH_PUT(Color4##suffix)
  ZRV_VETCH_TYPES(ZRV_VETCH_PUT_COLOR)
  ZRV_VETCH_UNSIGNED(ZRV_VETCH_PUT_COLOR)
#define ZRV_VETCH_PUT_NORMAL(suffix, T) ZRV_VETCH_PUT(Normal3##suffix)
  ZRV_VETCH_TYPES(ZRV_VETCH_PUT_NORMAL)
#define ZRV_VETCH_PUT_TEXCOORD(suffix, T) \
  ZRV_VETCH_PUT(TexCoord1##suffix)        \
  ZRV_VETCH_PUT(TexCoord2##suffix) ZRV_VETCH_PUT(TexCoord3##suffix) ZRV_VETCH_PUT(TexCoord4##suffix)
  ZRV_VETCH_COORD_TYPES(ZRV_VETCH_PUT_TEXCOORD)
#define ZRV_VETCH_PUT_VERTEX(suffix, T) \
  ZRV_VETCH_PUT(Vertex2##suffix) ZRV_VETCH_PUT(Vertex3##suffix) ZRV_VETCH_PUT(Vertex4##suffix)
  ZRV_VETCH_COORD_TYPES(ZRV_VETCH_PUT_VERTEX)
}

}  // namespace

void G3InstallVetchDispatch(GlContext& ctx) {
  DispatchTable& compare = VetchCompareDispatchTable(ctx);
  DispatchTable& emit = VetchEmitDispatchTable(ctx);
  compare.glCallList = G3VetchCallList;
  compare.glBegin = G3VetchBegin;
  compare.glEnd = G3VetchEnd;
  compare.glFinish = G3VetchFinish;
  compare.glArrayElement = compare.glArrayElementEXT = G3VetchArrayElement;
  compare.glDrawArrays = G3VetchDrawArrays;
  compare.glDrawElements = G3VetchDrawElements;
  InstallAttributeCompares(compare);

  emit.glCallList = G3VetchRecordCallList;
  emit.glBegin = G3VetchRecordBegin;
  emit.glEnd = G3VetchRecordEnd;
  emit.glFinish = G3VetchRecordFinish;
  emit.glArrayElement = emit.glArrayElementEXT = G3VetchRecordArrayElement;
  emit.glDrawArrays = G3VetchRecordDrawArrays;
  emit.glDrawElements = G3VetchRecordDrawElements;
  G3VetchInstallAttributeRecords(emit);
  G3VetchInstallMaterialEntries(compare, emit);
}

void G3JoinVetch(GlContext& ctx) {
  ctx.layerLists->InstallVetchDispatch = G3InstallVetchDispatch;
  ctx.layerLists->VetchBreakStream = G3VetchBreakStream;
  ctx.layerLists->ReplayListBlockVetch = G3VetchReplayListBlock;
  VetchInit(ctx);
}

}  // namespace zrv::gl
