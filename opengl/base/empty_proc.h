// The procedure that does nothing, for slots that have nothing to do in the current state.
#pragma once

namespace zrv::gl {

template <typename... Arguments>
void CoreEmptyProc(Arguments...) {}

}  // namespace zrv::gl
