// The exported commands of OpenGL 1.1. Each jumps through the thread's table, and does nothing without one.
#include <gldrv.h>

#include <type_traits>

#define GL_COMMAND(Result, name, parameters, arguments)                               \
  Result name parameters {                                                            \
    const auto* table = static_cast<const GLDISPATCHTABLE*>(NtCurrentTeb()->glTable); \
    return table != nullptr ? table->name arguments : std::type_identity_t<Result>(); \
  }
#include <GL/gl_commands.inc>
#undef GL_COMMAND
