// What every way of drawing through the transform engine does at the two ends of a primitive.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct GlContext;

// Whether the state asks more of that kind of primitive than the engine can do with object-space vertices.
bool G1NeedsSoftware(const GlContext& ctx, GLenum mode);

// Sets the register bits that depend on the mode, and puts them back.
void G1SetModeState(GlContext& ctx, GLenum mode);
void G1RestoreModeState(GlContext& ctx);

// The part of glBegin that all paths share. False when the primitive has been refused, or opened by another path.
[[nodiscard]] bool G1OpenPrimitive(GlContext& ctx, GLenum mode);
// The same of glEnd, once the vertices have been sent.
void G1ClosePrimitive(GlContext& ctx);

// Has the software pipeline go on with the open primitive, from the vertices that have not been sent.
void G1SwitchImmediateToSoftware(GlContext& ctx);

}  // namespace zrv::gl
