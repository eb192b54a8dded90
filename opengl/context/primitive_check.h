// Whether a primitive is open: the check that a command which may not run between glBegin and glEnd opens with.
// The validation that a consumer of derived state opens with lies in command_prologue.h.
#pragma once

namespace zrv::gl {

struct GlContext;

bool IsInsidePrimitive(const GlContext& ctx);

// True, with GL_INVALID_OPERATION recorded, between glBegin and glEnd.
[[nodiscard]] bool RefusedInsidePrimitive(GlContext& ctx);

}  // namespace zrv::gl
