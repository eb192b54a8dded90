// The shape of a procedure that acts on a whole context, as the layer's and the core's slots hold them, the call of
// a slot that may be empty, and the procedure that does nothing.
#pragma once

#include <utility>

namespace zrv::gl {

struct GlContext;

using ContextProc = void (*)(GlContext&);

template <typename Result, typename... Parameters, typename... Arguments>
void CallIfSet(Result (*slot)(Parameters...), Arguments&&... arguments) {
  if (slot) slot(std::forward<Arguments>(arguments)...);
}

// For slots that have nothing to do in the current state.
template <typename... Arguments>
void CoreEmptyProc(Arguments...) {}

}  // namespace zrv::gl
