// Setting up and releasing the core's state.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// Installs the defaults of the core's own procedure slots. It comes before the layer's attach, which may replace them.
void CoreInstallProcs(GlContext& ctx);

// Completes the initial state once the pixel format and the layer's limits are known: write masks, draw buffer, point
// range, stipple, lights, matrix stacks and clip planes. Answers false when memory runs out.
[[nodiscard]] bool CoreInitState(GlContext& ctx);

// Also after a CoreInitState that failed. Pushed arrays hold object buffers, so it comes before those are released.
void CoreFreeState(GlContext& ctx);

// Put the entries of the state and the transform commands into the immediate table's template.
void CoreInstallStateEntries(DispatchTable& table);
void CoreInstallTransformEntries(DispatchTable& table);

}  // namespace zrv::gl
