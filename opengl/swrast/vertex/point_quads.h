// The point-quad mode, in which each point enters the buffer as the four corners of a square on the screen.
#pragma once

namespace zrv::gl {

struct GlContext;

// Replace the position entries for one GL_POINTS primitive, and put them back.
void SwBeginPointQuads(GlContext& ctx);
void SwEndPointQuads(GlContext& ctx);

}  // namespace zrv::gl
