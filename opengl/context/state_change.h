// The protocol between commands that change state and commands that depend on it; the checks that both open with are
// in primitive_check.h and command_prologue.h, and the marks of part words in part_marks.h.
//
//   setter:    if (RefusedInsidePrimitive(ctx)) return;  check;  store;  CoreMarkDirty(ctx, group);
//   consumer:  if (!CorePrepareState(ctx)) return;  use derived state;
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "common/flags.h"
#include "opengl/base/vector.h"

namespace zrv::gl {

struct GlContext;

// The words of the marks; a caller includes the header of each word that it names.
enum class DirtyBitA : uint32_t;
enum class DirtyBitB : uint32_t;
enum class DirtyBitC : uint32_t;

// For setters that mark nothing when they are given the stored value.
template <typename T>
[[nodiscard]] bool StoreIfChanged(T& stored, const T& value) {
  if (stored == value) return false;
  stored = value;
  return true;
}

// The faces that GL_FRONT, GL_BACK or GL_FRONT_AND_BACK names; none for any other value.
std::span<const Face> FacesOf(GLenum faces);

// Asks for validation and records the group; its hook is queued when the group was clean. Marking never ends an open
// primitive: between glBegin and glEnd the marks wait for the next validation.
void CoreMarkDirty(GlContext& ctx, DirtyBitA group);
void CoreMarkDirty(GlContext& ctx, DirtyBitB group);
void CoreMarkDirty(GlContext& ctx, Flags<DirtyBitC> matrices);
inline void CoreMarkDirty(GlContext& ctx, DirtyBitC matrix) { CoreMarkDirty(ctx, Flags<DirtyBitC>(matrix)); }

// Marks several groups; their hooks run in this order.
template <typename First, typename Second, typename... More>
void CoreMarkDirty(GlContext& ctx, First first, Second second, More... more) {
  CoreMarkDirty(ctx, first);
  CoreMarkDirty(ctx, second, more...);
}

// Records the group and queues its hook without asking for validation, so it goes out with the next one.
void CoreDeferDirty(GlContext& ctx, DirtyBitB group);

// Marks everything, in the order in which the hardware wants its state.
void CoreMarkAllDirty(GlContext& ctx);

// A serial for the state as it stands, new at each call; every mark sets the context's back to 0.
uint64_t CoreTakeStateSerial(GlContext& ctx);

}  // namespace zrv::gl
