// The current values that went into a locked range of the client's array vertices: a draw of the range reuses the
// vertices only while the current values still match them.
#pragma once

#include "opengl/state/current_state.h"

namespace zrv::gl {

struct LockedArrays {
  CurrentAttributes lockedWith;  // the current values that went into the locked vertices
};

}  // namespace zrv::gl
