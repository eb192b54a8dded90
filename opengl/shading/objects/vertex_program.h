// The GL_VERTEX_PROGRAM_ARB half of the program commands. The callers hold the hardware lock when objects are shared.
#pragma once

#include <GL/gl.h>

#include <string_view>

#include "opengl/core/vector.h"
#include "opengl/shading/objects/program_state.h"

namespace zrv::gl {

struct GlContext;

// Gives the record an empty shader. False, with the error recorded, when that cannot be had.
[[nodiscard]] bool ProgInitVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record);
void ProgFreeVertexProgramRecord(GlContext& ctx, VertexProgramRecord& record);

void ProgLoadVertexProgram(GlContext& ctx, GLenum format, std::string_view text);
void ProgBindVertexProgram(GlContext& ctx, uint32_t index);

// Makes the shader current that the enables call for: the current program's while vertex programs are enabled, and
// otherwise the one that the application has bound. A shader that is being recorded stays current.
void ProgSelectVertexShader(GlContext& ctx);

void ProgSetVertexEnvParameter(GlContext& ctx, GLuint index, const Vec4& value);
void ProgSetVertexLocalParameter(GlContext& ctx, GLuint index, const Vec4& value);
// False, with the error recorded, for an index beyond the limit.
bool ProgGetVertexEnvParameter(GlContext& ctx, GLuint index, Vec4& value);
bool ProgGetVertexLocalParameter(GlContext& ctx, GLuint index, Vec4& value);

// The value of a state binding word of the current program whose source is kEnv or kLocal.
Vec4 ProgVertexParameterValue(GlContext& ctx, vp::ParameterBindingWord word);

[[nodiscard]] bool ProgInitDefaultVertexProgram(GlContext& ctx);
// Forgets the symbols behind the environment parameters and the generic attributes.
void ProgFreeVertexProgramState(GlContext& ctx);

}  // namespace zrv::gl
