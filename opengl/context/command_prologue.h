// What a command asks before it acts: whether a primitive is open, and whether state that it reads waits for
// validation. The marking of changed state, which setters do, lies in state_change.h.
#pragma once

namespace zrv::gl {

struct GlContext;

bool IsInsidePrimitive(const GlContext& ctx);

// True, with GL_INVALID_OPERATION recorded, between glBegin and glEnd.
[[nodiscard]] bool RefusedInsidePrimitive(GlContext& ctx);

// Runs a pending validation. True when there was one.
bool CoreValidateIfPending(GlContext& ctx);

// The same for commands that work on the software pipeline's state, which lags behind while the hardware draws.
bool CoreValidateSoftwareIfPending(GlContext& ctx);

// The prologue of a consumer: false, with the error recorded, between glBegin and glEnd; otherwise validates.
[[nodiscard]] bool CorePrepareState(GlContext& ctx);
[[nodiscard]] bool CorePrepareSoftwareState(GlContext& ctx);

}  // namespace zrv::gl
