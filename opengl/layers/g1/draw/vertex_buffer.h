// glBegin and glEnd of the path that collects vertices in the staging arrays.
#pragma once

#include <GL/gl.h>

#include "opengl/state/staging_state.h"

namespace zrv::gl {

// Where the first vertex of a line loop waits once the loop has outgrown its first batch.
inline constexpr uint32_t kLoopStartSlot = kStagingCapacity;

void G1BeginVertexBuffer(GLenum mode);
void G1EndVertexBuffer();

extern const WrapProcTable G1WrapTable;

}  // namespace zrv::gl
