// Keeping the contexts of a share group in step with a table of objects that one of them changes.
#pragma once

#include <span>
#include <utility>

#include "opengl/base/allocation.h"

#include "opengl/base/call_if_set.h"
#include "opengl/core/objects/sharing_contexts.h"
#include "opengl/state/compiled_fragment_form.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {

// Where each kind of shared table is kept in a context, with the context's slot in the table's per-context arrays.
// The vertex-shader table's lie with its users, in shading/vshader/table_sharing.h.
inline auto* SharedTableOf(const FragmentShaderState& state) { return state.table; }
inline auto* SharedTableOf(const ProgramState& state) { return state.table; }
inline uint32_t ContextSlotOf(const FragmentShaderState& state) { return state.contextSlot; }
inline uint32_t ContextSlotOf(const ProgramState& state) { return state.contextSlot; }

// Calls `visit` for the other contexts whose `kState` refers to the same table. The hardware lock is held.
template <auto kState, typename Visit>
void ForOtherTableUsers(GlContext& ctx, Visit visit) {
  const auto* table = SharedTableOf(*(ctx.*kState));
  if (table->refCount <= 1) return;
  IcdNotifySharingContexts(ctx, [&](GlContext& other) {
    if (SharedTableOf(*(other.*kState)) == table) visit(other);
  });
}

template <auto kState, typename Visit>
void ForAllTableUsers(GlContext& ctx, Visit visit) {
  visit(ctx);
  ForOtherTableUsers<kState>(ctx, visit);
}

// Before an object's compiled forms, one by context slot, are freed: the layer of each context that made one is told.
template <auto kState>
void ForgetCompiledForms(GlContext& ctx, std::span<CompiledFragmentForm* const> forms) {
  ForAllTableUsers<kState>(ctx, [forms](GlContext& user) {
    const uint32_t slot = ContextSlotOf(*(user.*kState));
    if (slot < forms.size() && forms[slot] != nullptr) {
      CallIfSet(user.layerPrograms->ForgetCompiledForm, user, forms[slot]);
    }
  });
}

// The lowest context slot that no context using `user`'s table holds: one that a context gave back when it left, or
// the next new one.
template <auto kState>
uint32_t FreeContextSlot(GlContext& user) {
  const auto* table = SharedTableOf(*(user.*kState));
  for (uint32_t slot = 0; slot < table->contextSlotCount; ++slot) {
    bool held = false;
    ForAllTableUsers<kState>(user, [&](const GlContext& other) { held |= ContextSlotOf(*(other.*kState)) == slot; });
    if (!held) return slot;
  }
  return table->contextSlotCount;
}

// A context leaves a table that others keep: its layer lets go of its compiled form of one object, which is freed, so
// that the slot is empty for the next context to take.
template <auto kState>
void DropLeavingContextsForm(GlContext& ctx, CompiledFragmentForms& forms) {
  const uint32_t slot = ContextSlotOf(*(ctx.*kState));
  if (slot >= forms.size() || forms[slot] == nullptr) return;
  CallIfSet(ctx.layerPrograms->ForgetCompiledForm, ctx, forms[slot]);
  IcdFree(std::exchange(forms[slot], nullptr));
}

}  // namespace zrv::gl
