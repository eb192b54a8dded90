// OpenGL 1.1: its types, enumerants and commands, as the system OpenGL library exports them.
#pragma once

#include <GL/gl_enums.h>

// Gives the OpenGL types their C++ aliases and declares the commands from a list, gl_commands.inc,
// each entry of which GL_COMMAND turns into a prototype with C linkage and default visibility.
#define GL_VERSION_1_1 1

using GLenum = unsigned int;
using GLboolean = unsigned char;
using GLbitfield = unsigned int;
using GLbyte = signed char;
using GLshort = short;
using GLint = int;
using GLsizei = int;
using GLubyte = unsigned char;
using GLushort = unsigned short;
using GLuint = unsigned int;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLclampd = double;
using GLvoid = void;

#pragma GCC visibility push(default)
extern "C" {
// The argument names are not needed for a prototype.
#define GL_COMMAND(Result, name, parameters, arguments) Result name parameters;
#include <GL/gl_commands.inc>
#undef GL_COMMAND
}
#pragma GCC visibility pop
