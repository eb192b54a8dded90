// The thread's last error and the error log; a GL error goes to the current context (context/gl_error.h).
#pragma once

#include <cstdint>

namespace zrv::gl {

// Sets the thread's last error to the HRESULT form of a Win32 error code.
void IcdSetLastError(uint32_t code);

// Writes a line to the debugger and, when the ErrorLog value is set, to the log file.
void IcdLogError(const char* message);

}  // namespace zrv::gl
