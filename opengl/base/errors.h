// The three ways in which the driver reports trouble: GL errors, the thread's last error and the error log.
#pragma once

#include <GL/gl.h>

#include <cstdint>

namespace zrv::gl {

// Records the error in the thread's current context, unless an earlier one has yet to be read.
void IcdSetGlError(GLenum error);

// Sets the thread's last error to the HRESULT form of a Win32 error code.
void IcdSetLastError(uint32_t code);

// Writes a line to the debugger and, when the ErrorLog value is set, to the log file.
void IcdLogError(const char* message);

}  // namespace zrv::gl
