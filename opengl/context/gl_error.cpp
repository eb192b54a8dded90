/*
 * Keeps the oldest unread error of the current context; without a context the error is dropped.
 */
#include "opengl/context/gl_error.h"

#include "opengl/base/current_context.h"
#include "opengl/context/context.h"

namespace zrv::gl {

void IcdSetGlError(GLenum error) {
  GlContext* ctx = CurrentContextOrNull();
  if (ctx && ctx->PendingGlError == GL_NO_ERROR) ctx->PendingGlError = error;
}

}  // namespace zrv::gl
