/*
 * Expands the command list into functions that look up the calling thread's dispatch table on each
 * call and pass their arguments on, so one stub serves whichever context is current.
 */
#include "opengl/frontend/entry_stubs.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"
#include "opengl/frontend/dispatch.h"

namespace zrv::gl {
namespace {

inline const DispatchTable& CurrentTable() {
  if (const GlContext* ctx = CurrentContextOrNull()) [[likely]] {
    return *ctx->dispatch;
  }
  return NoContextDispatchTable();
}

}  // namespace

#define GL_COMMAND(result, name, parameters, arguments) \
  DLLEXPORT result name parameters { return CurrentTable().name arguments; }
#define ZRV_COMMAND(result, name, parameters, arguments) \
  result name parameters { return CurrentTable().name arguments; }
// Expands to nothing, so a private command gets no stub.
#define ZRV_PRIVATE(result, name, parameters, arguments)
#include "opengl/state/commands.inc"

}  // namespace zrv::gl
