// The vertices that a software draw of the client's arrays fills, so that each is transformed once. The current values
// that went into a locked range of them are in locked_arrays.h.
#pragma once

#include "opengl/state/vertex_buffer.h"

namespace zrv::gl {

struct ArrayVertices {
  SwVertexBuffer ArrayVertexBuffer;
};

}  // namespace zrv::gl
