// The call of a procedure slot that may be empty.
#pragma once

#include <utility>

namespace zrv::gl {

template <typename Result, typename... Parameters, typename... Arguments>
void CallIfSet(Result (*slot)(Parameters...), Arguments&&... arguments) {
  if (slot) slot(std::forward<Arguments>(arguments)...);
}

}  // namespace zrv::gl
