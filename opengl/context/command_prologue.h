// What a command that reads derived state asks before it acts: whether state that it reads waits for validation. The
// check for an open primitive lies in primitive_check.h, and the marking of changed state, which setters do, in
// state_change.h.
#pragma once

namespace zrv::gl {

struct GlContext;

// Runs a pending validation. True when there was one.
bool CoreValidateIfPending(GlContext& ctx);

// The same for commands that work on the software pipeline's state, which lags behind while the hardware draws.
bool CoreValidateSoftwareIfPending(GlContext& ctx);

// The prologue of a consumer: false, with the error recorded, between glBegin and glEnd; otherwise validates.
[[nodiscard]] bool CorePrepareState(GlContext& ctx);
[[nodiscard]] bool CorePrepareSoftwareState(GlContext& ctx);

}  // namespace zrv::gl
