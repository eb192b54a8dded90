#include "opengl/services/dispatch.h"

#include <gldrv.h>

#include <utility>

#include "opengl/context/context.h"
#include "opengl/state/context_handle.h"

namespace zrv::gl {

void IcdSetDispatchTable(GlContext& ctx, DispatchTable& table) {
  // The system library jumps through the table in place, so it need not hear of the same one twice.
  if (std::exchange(ctx.dispatch, &table) == &table) return;
  if (ctx.handle->setTable) ctx.handle->setTable(reinterpret_cast<PGLCLTPROCTABLE>(&table));
}

}  // namespace zrv::gl
