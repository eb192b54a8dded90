// The vertices that a software draw of the client's arrays fills, so that each is transformed once, and the current
// values that went into a locked range of them.
#pragma once

#include "opengl/state/current_state.h"
#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

struct ArrayVertices {
  SwVertexBuffer ArrayVertexBuffer;
  CurrentAttributes lockedWith;  // the current values that went into the locked vertices
};

}  // namespace zrv::gl
