// The array commands of the hardware transform path that go to the per-layout emitters of the current layout.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;

// Inside glBegin and glEnd; neither the index nor the layout is checked.
void G2ArrayElement(GLint index);
// Without a layout, each non-empty draw of the list goes through the immediate glDrawArrays or glDrawElements.
void G2MultiDrawArrays(GLenum mode, const GLint* firsts, const GLsizei* counts, GLsizei primitives);
void G2MultiDrawElements(GLenum mode, const GLsizei* counts, GLenum type, const void* const* indices,
                         GLsizei primitives);

}  // namespace zrv::gl
