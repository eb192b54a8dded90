// The calling thread's current context, which lives in the OpenGL slot of its thread block.
#pragma once

#include <windows.h>

namespace zrv::gl {

struct GlContext;

// Null on a thread that the driver has not met. Afterwards the process's default context stands in for "none".
inline GlContext* CurrentContextOrNull() { return static_cast<GlContext*>(NtCurrentTeb()->glContext); }

// For code behind a dispatch slot, which is only ever reached through a current context.
inline GlContext& CurrentContext() { return *CurrentContextOrNull(); }

// The context that the application made current, or null.
GlContext* ApplicationContext();

void IcdSetCurrentContext(GlContext* ctx);

// Makes the process's default context current, with the no-context table.
void IcdSetNoContextDispatch();

}  // namespace zrv::gl
