// The entry stubs of the extension commands. Like the exported stubs that <GL/gl.h> declares, each jumps through the
// current table of the thread's context; applications obtain them from DrvGetProcAddress.
#pragma once

#include "opengl/state/dispatch_table.h"

namespace zrv::gl {

#define GL_COMMAND(result, name, parameters, arguments)
#define ZRV_PRIVATE(result, name, parameters, arguments)
#define ZRV_COMMAND(result, name, parameters, arguments) result name parameters;
#include "opengl/state/commands.inc"

}  // namespace zrv::gl
