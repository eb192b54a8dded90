// The shape of a procedure that acts on a whole context, as the layer's and the core's slots hold them, and the call
// of a slot that may be empty.
#pragma once

#include <utility>

namespace zrv::gl {

struct GlContext;

using ContextProc = void (*)(GlContext&);

template <typename Result, typename... Parameters, typename... Arguments>
void CallIfSet(Result (*slot)(Parameters...), Arguments&&... arguments) {
  if (slot) slot(std::forward<Arguments>(arguments)...);
}

}  // namespace zrv::gl
