// The process's dispatch tables, and the switch from one table to another.
#pragma once
#include "opengl/context/gl_error.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// The template of every context's immediate table.
const DispatchTable& ImmediateDispatchTable();

// The template of the table that is current while a list is compiled. What is never recorded has its immediate entry.
const DispatchTable& CompileDispatchTable();

// For a thread without a context: only the WGL commands that need none do anything.
const DispatchTable& NoContextDispatchTable();

// Makes the table the one that the entry stubs jump through, and hands it to the system OpenGL library.
void IcdSetDispatchTable(GlContext& ctx, DispatchTable& table);

// Stands in the slot of a command that the driver does not offer.
template <typename Result, typename... Parameters>
Result IcdUnsupportedCommand(Parameters...) {
  IcdSetGlError(GL_INVALID_OPERATION);
  return Result();
}

template <typename Result, typename... Parameters>
bool IsOffered(Result (*entry)(Parameters...)) {
  return entry != &IcdUnsupportedCommand<Result, Parameters...>;
}

}  // namespace zrv::gl
