// The GL_VERTEX_PROGRAM_ARB half of the program commands. When objects are shared the callers hold the hardware lock,
// except around the environment parameters.
#pragma once

#include <GL/gl.h>

#include <string_view>

#include "opengl/base/vector.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {

struct GlContext;

// These give the record an empty shader, unless memory is short, and delete it again.
[[nodiscard]] bool ProgInitVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record);
void ProgFreeVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record);

// A text that is refused leaves the bound program as it was.
void ProgLoadVertexProgram(GlContext& ctx, GLenum format, std::string_view text);
void ProgBindVertexProgram(GlContext& ctx, uint32_t index);

void ProgSetVertexEnvParameter(GlContext& ctx, GLuint index, const Vec4& value);
void ProgSetVertexLocalParameter(GlContext& ctx, GLuint index, const Vec4& value);
// False, with the error recorded, for an index beyond the limit.
bool ProgGetVertexEnvParameter(GlContext& ctx, GLuint index, Vec4& value);
bool ProgGetVertexLocalParameter(GlContext& ctx, GLuint index, Vec4& value);

void ProgInitDefaultVertexProgram(GlContext& ctx);
void ProgFreeVertexProgramState(GlContext& ctx);
// For a context that has just come to a table: binds the default program, and forgets the symbols that it knew.
void ProgRestartVertexPrograms(GlContext& ctx);

}  // namespace zrv::gl
