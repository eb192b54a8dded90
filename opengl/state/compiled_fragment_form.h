// What a context's layer keeps of a fragment program or a fragment shader, one form for each context slot. Each
// layer's own form derives from CompiledFragmentForm and lives in one zero-filled block that IcdFree releases.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "opengl/base/allocation.h"

namespace zrv::gl {

struct CompiledFragmentForm {};

using CompiledFragmentForms = OwnedArray<CompiledFragmentForm*>;  // by context slot, null where none is made

template <typename Form>
concept FragmentFormType = std::derived_from<Form, CompiledFragmentForm> && std::is_standard_layout_v<Form> &&
                           std::is_trivially_destructible_v<Form> && alignof(Form) <= kAllocationAlignment;

// The form in `slot`, or null.
template <FragmentFormType Form>
Form* CompiledFormIn(const CompiledFragmentForms& forms, uint32_t slot) {
  return slot < forms.size() ? static_cast<Form*>(forms[slot]) : nullptr;
}

// The form in `slot`, made zero-filled (and `fresh` set) where there is none. Null when the array has no such slot or
// memory is short.
template <FragmentFormType Form>
Form* MakeCompiledFormIn(CompiledFragmentForms& forms, uint32_t slot, bool& fresh) {
  fresh = false;
  if (slot >= forms.size()) return nullptr;
  CompiledFragmentForm*& form = forms[slot];
  if (form == nullptr) {
    form = static_cast<Form*>(IcdAlloc(sizeof(Form)));
    fresh = form != nullptr;
  }
  return static_cast<Form*>(form);
}

}  // namespace zrv::gl
