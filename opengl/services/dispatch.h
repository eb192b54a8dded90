// The switch from one dispatch table to another, and what stands in a table's slot for a command not offered.
#pragma once

#include "opengl/context/gl_error.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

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
