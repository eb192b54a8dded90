// glBegin, glEnd and the position entries of the software path, which gather vertices into batches.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

void SwBegin(GLenum mode);
void SwEnd();
void SwVertex2fv(const GLfloat* position);
void SwVertex3fv(const GLfloat* position);
void SwVertex4fv(const GLfloat* position);

// Each writes glBegin, glEnd and the position entries of one vertex path into the context's immediate table.
void SwInstallPlainEntries(GlContext& ctx);
void SwInstallBlendEntries(GlContext& ctx);
void SwInstallProgramEntries(GlContext& ctx);

// Opens on the processor a primitive that a layer hands over while it is open; the processor's next glBegin offers
// the primitive after it to the card again.
void SwReopenPrimitive(GlContext& ctx, GLenum mode);

}  // namespace zrv::gl
