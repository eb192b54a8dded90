// Work on a share group's vertex-shader table on behalf of every context that uses it, and under the lock that guards
// it when the context shares objects.
#pragma once

#include "opengl/context/gl_error.h"
#include "opengl/kernel/device/hardware_lock.h"
#include "opengl/shading/vshader/table.h"
#include "opengl/shading/vshader/table_sharing.h"
#include "opengl/state/shader_state.h"

namespace zrv::gl {

// Calls `visit(context)` for this context and for every other one that uses its table.
template <typename Visitor>
void ForEachTableUser(GlContext& ctx, Visitor visit) {
  ForAllTableUsers<&GlContext::vertexShader>(ctx, visit);
}

// For commands: runs `work()` under the lock, and records the GL error that it answers.
template <typename Work>
void RunOnVertexShaderTable(GlContext& ctx, Work work) {
  const HardwareLock lock(ctx.SharesObjects);
  if (!lock) return;
  if (const GLenum error = work()) IcdSetGlError(error);
}

}  // namespace zrv::gl
