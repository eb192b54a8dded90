// Whether the first generation stipples lines, which its line modes, state hooks and raster path all ask.
#pragma once

#include <cstdint>

#include "opengl/context/context.h"
#include "opengl/state/line_state.h"
#include "opengl/state/raster_enables.h"

namespace zrv::gl {

// Whether lines are stippled with a pattern that leaves anything out.
inline bool G1LineStippleActive(const GlContext& ctx) {
  return ctx.rasterEnables->Has(RasterEnable::kLineStipple) && ctx.line->stipplePattern != UINT16_MAX;
}

}  // namespace zrv::gl
