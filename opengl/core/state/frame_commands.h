// The commands that act on the frame rather than store state. A layer's own entries fall back to these.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

void CoreClear(GLbitfield mask);
void CoreBitmap(GLsizei width, GLsizei height, GLfloat xOrigin, GLfloat yOrigin, GLfloat xMove, GLfloat yMove,
                const GLubyte* bitmap);
void CoreAccum(GLenum op, GLfloat value);
void CoreFinish();

// Waits for the engine; on behalf of a buffer swap it only flushes, as the swap is queued behind the frame anyway.
void CoreFinishOrEarlySwap(GlContext& ctx, bool insideSwap);

// The accumulation buffer is large and seldom used, so it gets its memory when it is first asked for.
void CoreRequireAccumBuffer(GlContext& ctx);

}  // namespace zrv::gl
