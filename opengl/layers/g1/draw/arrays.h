// glDrawArrays and glDrawElements while the engine transforms.
#pragma once

#include <GL/gl.h>

#include <optional>

#include "opengl/core/vertex/index_lists.h"

namespace zrv::gl {

void G1DrawArrays(GLenum mode, GLint first, GLsizei count);
void G1DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);

// Says which array formats the engine reads straight from an object buffer.
void G1InitArrayFormats(GlContext& ctx);

// Draws from the elements of the range: all of them in order, or those that the list names. False, with nothing
// written, when the buffers cannot be made to hold it.
[[nodiscard]] bool G1EmitArrayDraw(GlContext& ctx, GLenum mode, IndexRange range, const IndexList* list = nullptr);

}  // namespace zrv::gl
