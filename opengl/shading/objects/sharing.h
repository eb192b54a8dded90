// Keeping the contexts of a share group in step with a table of objects that one of them changes.
#pragma once

#include <span>

#include "opengl/core/objects/sharing_contexts.h"
#include "opengl/state/call_if_set.h"
#include "opengl/state/fragment_shader_state.h"
#include "opengl/state/layer_program_slots.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {

// Calls `visit` for the other contexts whose `kState` refers to the same table. The hardware lock is held.
template <auto kState, typename Visit>
void ForOtherTableUsers(GlContext& ctx, Visit visit) {
  const auto* table = (ctx.*kState)->table;
  if (table->refCount <= 1) return;
  IcdNotifySharingContexts(ctx, [&](GlContext& other) {
    if ((other.*kState)->table == table) visit(other);
  });
}

template <auto kState, typename Visit>
void ForAllTableUsers(GlContext& ctx, Visit visit) {
  visit(ctx);
  ForOtherTableUsers<kState>(ctx, visit);
}

// Before an object's compiled forms, one by context slot, are freed: the layer of each context that made one is told.
template <auto kState>
void ForgetCompiledForms(GlContext& ctx, std::span<void* const> forms) {
  ForAllTableUsers<kState>(ctx, [forms](GlContext& user) {
    const uint32_t slot = (user.*kState)->contextSlot;
    if (slot < forms.size() && forms[slot] != nullptr) {
      CallIfSet(user.layerPrograms->ForgetCompiledForm, user, forms[slot]);
    }
  });
}

}  // namespace zrv::gl
