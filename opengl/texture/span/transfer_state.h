// The commands that set the pixel state, and what follows from it.
#pragma once

#include <GL/gl.h>

#include "opengl/state/pixel_state.h"

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void PixInstallStateEntries(DispatchTable& table);

// False when out of memory. PixFreeState may follow either way.
[[nodiscard]] bool PixInitState(GlContext& ctx);
void PixFreeState(GlContext& ctx);

// These read the state as it was set, so they need no validation to come first. The summary is kept until the
// state or the colour matrix changes.
PixelTransferSummary PixSummarizeTransfer(const GlContext& ctx);
bool PixScaleBiasActive(const GlContext& ctx);
bool PixColorMatrixActive(const GlContext& ctx);  // the matrix, or the scales and biases that follow it

}  // namespace zrv::gl
