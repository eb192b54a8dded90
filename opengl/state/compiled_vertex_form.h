// What a context's back end keeps of a vertex shader, one form for each context slot of the shader's table. Each back
// end's own form derives from CompiledVertexForm; the back end that makes a form releases it.
#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

#include "opengl/base/allocation.h"

namespace zrv::gl {

struct CompiledVertexForm {};

using CompiledVertexForms = OwnedArray<CompiledVertexForm*>;  // by context slot, null where none is made

template <typename Form>
concept VertexFormType = std::derived_from<Form, CompiledVertexForm>;

// The form in `slot`, or null.
template <VertexFormType Form>
Form* CompiledFormIn(const CompiledVertexForms& forms, uint32_t slot) {
  return slot < forms.size() ? static_cast<Form*>(forms[slot]) : nullptr;
}

// The form in `slot`, which is left empty for its back end to release the form. Null where there was none.
template <VertexFormType Form>
Form* TakeCompiledFormFrom(CompiledVertexForms& forms, uint32_t slot) {
  return slot < forms.size() ? static_cast<Form*>(std::exchange(forms[slot], nullptr)) : nullptr;
}

}  // namespace zrv::gl
