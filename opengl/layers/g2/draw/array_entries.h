// The array commands of the hardware transform path that go to the per-layout emitters of the current layout.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;

// The draws of the hardware transform path: whole primitives only, through the current layout's emitter when the
// arrays have one and the generic element path otherwise.
void G2DrawArrays(GLenum mode, GLint first, GLsizei count);
void G2DrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// Inside glBegin and glEnd; neither the index nor the layout is checked.
void G2ArrayElement(GLint index);
// Without a layout, each non-empty draw of the list goes through the immediate glDrawArrays or glDrawElements.
void G2MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives);
void G2MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives);

// The array draws of the hardware transform path, and its glArrayElement.
void G2InstallArrayDrawEntries(DispatchTable& table);

}  // namespace zrv::gl
