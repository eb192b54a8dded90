// The recorder's two process-wide tables on the third generation, and the compare entries of the colour, normal,
// texture-coordinate and vertex commands: each forms its call's word and checks it against the next recorded one.
#include "opengl/layers/g3/vetch/dispatch.h"

#include <array>
#include <type_traits>

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/layers/common/layer_state.h"
#include "opengl/layers/common/vetch/core.h"
#include "opengl/layers/common/vetch/recording_record.h"
#include "opengl/layers/g3/draw/wrap.h"
#include "opengl/layers/g3/g3_context.h"
#include "opengl/layers/g3/vetch/attribute_calls.h"
#include "opengl/layers/g3/vetch/entries.h"
#include "opengl/layers/g3/vetch/record.h"
#include "opengl/layers/g3/vetch/record_entries.h"
#include "opengl/layers/g3/vetch/replay.h"
#include "opengl/state/current_state.h"
#include "opengl/state/dispatch_table.h"
#include "opengl/state/layer_list_slots.h"
#include "opengl/state/layer_vertex_slots.h"

namespace zrv::gl {
namespace {

// An entry's arguments as the application gave them: the values, or the pointer of a vector form, which a miss hands
// on to the immediate entry unchanged.
template <size_t N, typename T>
[[gnu::always_inline]] inline std::array<T, N> Values(const std::array<T, N>& values) {
  return values;
}
template <size_t N, typename T>
[[gnu::always_inline]] inline std::array<T, N> Values(const T* v) {
  std::array<T, N> a;
  for (size_t i = 0; i < N; ++i) a[i] = v[i];
  return a;
}

// The matched path of every entry: the compare with the recorded word and the cursor's step past it (see
// G3VetchComparing for why nothing is asked first).
[[gnu::always_inline]] inline bool Matched(G3ContextState& g3, uint32_t word) {
  VetchCompareCursor& cursor = g3.vetch->compareCursor;
  if (cursor.Peek() != word) return false;
  cursor.Step();
  return true;
}

// A matched call leaves the current value that the immediate entry would have left. A value of the same attribute
// that an immediate packet left to be read back is older than the matched one, and would otherwise later overwrite it:
// a normal or coordinate is dropped, and a colour, whose reading back also derives the vertex colour, is read back
// first, which is rare, and out of line. Matched vertices leave nothing.
template <typename Kind, typename Args>
[[gnu::noinline, gnu::cold]] void SyncThenStore(GlContext& ctx, Args args) {
  G3SyncCurrentAttributes(ctx);
  Kind::Store(ctx, args);
}

template <typename Kind, typename Args>
[[gnu::always_inline]] inline void Apply(GlContext& ctx, G3ContextState& g3, Args args) {
  if constexpr (Kind::kReadsBackFirst) {
    if (Kind::Pending(g3) != nullptr) [[unlikely]]
      return SyncThenStore<Kind>(ctx, args);
  } else if constexpr (Kind::kLeavesValue) {
    Kind::Pending(g3) = nullptr;
  }
  if constexpr (Kind::kLeavesValue) Kind::Store(ctx, args);
}

// Everything else, out of line so that a match takes no frame and copies no argument: outside replay, or once the
// frame's stream has run out (its cursor stays on the marker that ended it), the call goes to the immediate entry; a
// miss steps the cursor past the recorded word and lets the handler decide.
template <typename Kind, typename Immediate, typename Args>
[[gnu::noinline, gnu::cold]] void Missed(GlContext& ctx, uint32_t word, Args args) {
  G3ContextState& g3 = G3(ctx);
  if (G3VetchComparing(g3)) {
    g3.vetch->compareCursor.Step();
    if (G3VetchHandleMiss(ctx, word) == 0) return Apply<Kind>(ctx, g3, args);
  }
  Immediate{}(ctx, args);
}

template <size_t N>
struct Color {
  static constexpr bool kLeavesValue = true;
  static constexpr bool kReadsBackFirst = true;
  template <typename T, size_t M>
  static uint32_t Word(const std::array<T, M>& c) {
    return G3VetchColorWord(c);
  }
  static const uint32_t* Pending(const G3ContextState& g3) { return g3.readBack.colorPacket; }
  template <typename Args>
  static void Store(GlContext& ctx, Args args) {
    ctx.current->color = G3VetchColorValue(Values<N>(args));
  }
};

template <size_t N>
struct Normal {
  static constexpr bool kLeavesValue = true;
  static constexpr bool kReadsBackFirst = false;
  template <typename T, size_t M>
  static uint32_t Word(const std::array<T, M>& n) {
    return G3VetchNormalWord(n);
  }
  static const uint32_t*& Pending(G3ContextState& g3) { return g3.readBack.normalPacket; }
  template <typename Args>
  static void Store(GlContext& ctx, Args args) {
    const std::array<float, 3> value = G3VetchNormalValue(Values<3>(args));
    auto& normal = ctx.current->normals[0];
    for (int i = 0; i < 3; ++i) normal[i] = value[i];
  }
};

template <size_t N>
struct TexCoord {
  static constexpr bool kLeavesValue = true;
  static constexpr bool kReadsBackFirst = false;
  template <typename T, size_t M>
  static uint32_t Word(const std::array<T, M>& v) {
    return G3VetchTexCoordWord(v);
  }
  static const uint32_t*& Pending(G3ContextState& g3) { return g3.readBack.texCoord0Packet; }
  template <typename Args>
  static void Store(GlContext& ctx, Args args) {
    const std::array<float, 4> value = G3VetchTexCoordValue(Values<N>(args));
    auto& coords = ctx.current->texCoords[0];
    for (int i = 0; i < 4; ++i) coords[i] = value[i];
  }
};

template <size_t N>
struct Vertex {
  static constexpr bool kLeavesValue = false;
  static constexpr bool kReadsBackFirst = false;
  template <typename T, size_t M>
  static uint32_t Word(const std::array<T, M>& v) {
    return G3VetchVertexWord(v);
  }
};

// One entry: the call's word from its values, the matched path inline, the rest out of line.
template <template <size_t> class Kind, size_t N, typename Immediate, typename Args>
[[gnu::always_inline]] inline void CompareCall(Args args) {
  GlContext& ctx = CurrentContext();
  G3ContextState& g3 = G3(ctx);
  const uint32_t word = Kind<N>::Word(Values<N>(args));
  if (Matched(g3, word)) return Apply<Kind<N>>(ctx, g3, args);
  Missed<Kind<N>, Immediate>(ctx, word, args);
}

// The entries, each with its command's signature; on a miss the call goes to the context's immediate entry.
#define ZRV_VETCH_V(kind, name, T, N)                                                    \
  struct Immediate##name##v {                                                            \
    void operator()(GlContext& ctx, const T* v) const { ctx.immediate->gl##name##v(v); } \
  };                                                                                     \
  void G3Vetch##name##v(const T* v) { CompareCall<kind, N, Immediate##name##v>(v); }
#define ZRV_VETCH_1(kind, name, T)                                                               \
  struct Immediate##name {                                                                       \
    void operator()(GlContext& ctx, std::array<T, 1> x) const { ctx.immediate->gl##name(x[0]); } \
  };                                                                                             \
  void G3Vetch##name(T a) { CompareCall<kind, 1, Immediate##name>(std::array<T, 1>{a}); }        \
  ZRV_VETCH_V(kind, name, T, 1)
#define ZRV_VETCH_2(kind, name, T)                                                                     \
  struct Immediate##name {                                                                             \
    void operator()(GlContext& ctx, std::array<T, 2> x) const { ctx.immediate->gl##name(x[0], x[1]); } \
  };                                                                                                   \
  void G3Vetch##name(T a, T b) { CompareCall<kind, 2, Immediate##name>(std::array<T, 2>{a, b}); }      \
  ZRV_VETCH_V(kind, name, T, 2)
#define ZRV_VETCH_3(kind, name, T)                                                                           \
  struct Immediate##name {                                                                                   \
    void operator()(GlContext& ctx, std::array<T, 3> x) const { ctx.immediate->gl##name(x[0], x[1], x[2]); } \
  };                                                                                                         \
  void G3Vetch##name(T a, T b, T c) { CompareCall<kind, 3, Immediate##name>(std::array<T, 3>{a, b, c}); }    \
  ZRV_VETCH_V(kind, name, T, 3)
#define ZRV_VETCH_4(kind, name, T)                                                                                 \
  struct Immediate##name {                                                                                         \
    void operator()(GlContext& ctx, std::array<T, 4> x) const { ctx.immediate->gl##name(x[0], x[1], x[2], x[3]); } \
  };                                                                                                               \
  void G3Vetch##name(T a, T b, T c, T d) { CompareCall<kind, 4, Immediate##name>(std::array<T, 4>{a, b, c, d}); }  \
  ZRV_VETCH_V(kind, name, T, 4)

#define ZRV_VETCH_ENTRY(kind, name, T, N) ZRV_VETCH_##N(kind, name, T)
ZRV_G3_VETCH_ATTRIBUTE_COMMANDS(ZRV_VETCH_ENTRY)

#define ZRV_VETCH_PUT(kind, name, T, N) table.gl##name = G3Vetch##name, table.gl##name##v = G3Vetch##name##v;

void InstallAttributeCompares(DispatchTable& table) { ZRV_G3_VETCH_ATTRIBUTE_COMMANDS(ZRV_VETCH_PUT) }

// The commands that may stand between recorded calls without ending the compare: they send what was matched before
// them and leave the recorder's table current, so that the calls after them are still recorded or compared. Every
// other command keeps the pass-through entry that pauses the recorder.
template <auto kSlot>
struct TransparentEntry;
template <typename R, typename... A, R (*DispatchTable::*kSlot)(A...)>
struct TransparentEntry<kSlot> {
  static R Call(A... arguments) {
    GlContext& ctx = CurrentContext();
    G3VetchBreakStream(ctx, kG3VetchBreakTransparent);
    return (ctx.immediate->*kSlot)(arguments...);
  }
};

template <auto... kSlots>
void InstallTransparent(DispatchTable& table) {
  ((table.*kSlots = TransparentEntry<kSlots>::Call), ...);
}

void InstallTransparentEntries(DispatchTable& table) {
  using T = DispatchTable;
  InstallTransparent<&T::glRotated, &T::glRotatef, &T::glScaled, &T::glScalef, &T::glTranslated, &T::glTranslatef,
                     &T::glViewport, &T::glLoadTransposeMatrixfARB, &T::glLoadTransposeMatrixdARB,
                     &T::glMultTransposeMatrixfARB, &T::glMultTransposeMatrixdARB, &T::glFogf, &T::glFogfv, &T::glFogi,
                     &T::glFogiv, &T::glMaterialf, &T::glMaterialfv, &T::glMateriali, &T::glMaterialiv, &T::glFinish,
                     &T::glFlush, &T::glFrustum, &T::glLoadIdentity, &T::glLoadMatrixf, &T::glLoadMatrixd,
                     &T::glMatrixMode, &T::glMultMatrixf, &T::glMultMatrixd, &T::glOrtho, &T::glPopMatrix,
                     &T::glPushMatrix, &T::glBindTexture>(table);
}

}  // namespace

void G3InstallVetchDispatch(GlContext& ctx) {
  DispatchTable& compare = VetchCompareDispatchTable(ctx);
  DispatchTable& emit = VetchEmitDispatchTable(ctx);
  InstallTransparentEntries(compare);
  InstallTransparentEntries(emit);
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

}  // namespace zrv::gl
