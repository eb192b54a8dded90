// The commands that set the pixel state, and what is derived from it.
#pragma once

#include <GL/gl.h>

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void PixInstallStateEntries(DispatchTable& table);

// False when out of memory. PixFreeState may follow either way.
[[nodiscard]] bool PixInitState(GlContext& ctx);
void PixFreeState(GlContext& ctx);

// Recomputes PixelState::summary. Every transfer does so itself, so it needs no validation to come first.
void PixUpdateTransferSummary(GlContext& ctx);

}  // namespace zrv::gl
