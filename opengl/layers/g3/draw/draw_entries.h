// The third generation's vertex-array draw commands. Each brings validation, the engine's input layout and the
// primitive class into line with the call, checks its arguments, and then draws by the cheapest way that takes the
// call: a fast path of the array format, one streamed draw packet, streamed chunks, or the immediate entries.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct G3DrawEntries;

void G3DrawArrays(GLenum mode, GLint first, GLsizei count);
void G3DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// The variants of unfilled polygons and curved patches: edge flags and patches are not streamed.
void G3DrawArraysCurvetta(GLenum mode, GLint first, GLsizei count);
void G3DrawElementsCurvetta(GLenum mode, GLsizei count, GLenum type, const void* indices);
// The promised range is not needed: glDrawElements finds the range that the indices use.
void G3DrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices);
void G3DrawElementArrayZRV(GLenum mode, GLsizei count);
void G3DrawElementArrayZRVCurvetta(GLenum mode, GLsizei count);
void G3DrawRangeElementArrayZRV(GLenum mode, GLuint start, GLuint end, GLsizei count);
void G3DrawRangeElementArrayZRVCurvetta(GLenum mode, GLuint start, GLuint end, GLsizei count);
void G3MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives);
void G3MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives);
void G3ArrayElement(GLint index);

// What the layer's validation puts into the draw slots, with the immediate entries of the direct and staging paths.
extern const G3DrawEntries kG3DrawEntries;

// The draw commands that do not change with the path: glDrawRangeElements, the multi-draws and glArrayElement.
void G3InstallArrayDrawEntries(DispatchTable& table);

}  // namespace zrv::gl
