// glDrawPixels, glReadPixels and glCopyPixels.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void PixInstallRectangleEntries(DispatchTable& table);

// Fills the context's slots for pixel rectangles and the choice of the bitmap procedure.
void PixInstallProcs(GlContext& ctx);

// The error that glDrawPixels records for these arguments, or GL_NO_ERROR.
GLenum PixValidateDrawPixels(const GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type);

// glDrawPixels itself. The unpack state does not apply to a `packed` image.
void PixDrawImage(GlContext& ctx, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels,
                  bool packed);

}  // namespace zrv::gl
