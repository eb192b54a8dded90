#include "opengl/layers/common/generic_procs.h"

#include <GL/glext.h>

#include "opengl/base/surface_format.h"
#include "opengl/context/context.h"
#include "opengl/core/objects/object_buffer.h"
#include "opengl/kernel/device/command_buffer.h"
#include "opengl/kernel/device/flush.h"
#include "opengl/state/command_cursor.h"
#include "opengl/state/layer_surface_slots.h"
#include "opengl/state/proc_slots.h"

namespace zrv::gl {

PreferredPixelFormat G2GetPreferredPixelFormat(GlContext&, GLenum, GLenum) {
  return {GL_BGRA, GL_UNSIGNED_BYTE, sizeof(uint32_t), kSurfaceArgb8888};
}

// Draws that were given before the update must still find the old contents. The engine writes nothing into the buffer,
// so its caches need no flush.
void G2UpdateObjectBuffer(GlContext& ctx, ObjectBuffer& buffer, const void* source, uint32_t size, uint32_t offset) {
  if (ctx.cursor->HoldsDrawing()) KifFlushCommandBuffer(ctx);
  KifWaitForLastSubmission(ctx);
  ctx.procs->CopyMemoryBlock(buffer.CpuAddress() + offset, source, size);
}

}  // namespace zrv::gl
