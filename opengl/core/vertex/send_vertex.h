// Provoking a vertex from within another command.
#pragma once

#include "opengl/base/vector.h"
#include "opengl/context/context.h"
#include "opengl/state/dispatch_table.h"

namespace zrv::gl {

// Goes to the immediate table, whichever table is current. A single component is sent as two.
template <size_t kCount>
void SendVertex(const GlContext& ctx, const Vec4& position) {
  const DispatchTable& table = *ctx.immediate;
  (kCount <= 2 ? table.glVertex2fv : kCount == 3 ? table.glVertex3fv : table.glVertex4fv)(position.data());
}

}  // namespace zrv::gl
