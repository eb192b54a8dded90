// The process's dispatch tables, and the switch from one table to another.
#pragma once

#include "opengl/frontend/dispatch_table.h"

namespace zrv::gl {

struct GlContext;

// The template of every context's immediate table. A command that the driver lacks records GL_INVALID_OPERATION.
const DispatchTable& ImmediateDispatchTable();

// For a thread without a context: only the WGL commands that need none do anything.
const DispatchTable& NoContextDispatchTable();

// Makes the table the one that the entry stubs jump through, and hands it to the system OpenGL library.
void IcdSetDispatchTable(GlContext& ctx, DispatchTable& table);

}  // namespace zrv::gl
