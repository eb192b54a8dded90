// Recording a parsed vertex program as a vertex shader, which is all that the back ends know.
#pragma once

#include "opengl/shading/vprogram/parsed.h"
#include "opengl/state/program_state.h"

namespace zrv::gl {

struct GlContext;

// Replaces the shader that the record names, and adds to the record's local parameters. On an error the shader stays:
// GL_OUT_OF_MEMORY, or GL_INVALID_OPERATION for a relative offset that leads out of the program's parameters.
// The caller holds the hardware lock if the context shares objects.
[[nodiscard]] GLenum ProgTranslateVertexProgram(GlContext& ctx, const SerializedVertexProgram& program,
                                                VertexProgramRecord& record);

}  // namespace zrv::gl
