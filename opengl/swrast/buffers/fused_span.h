// The commonest list of fragment stages as one: the depth test, the colour and the write, on linear buffers of 32-bit
// pixels, with no mask between them. It draws what the list would, pixel for pixel.
#pragma once

#include "opengl/state/span.h"

namespace zrv::gl {

struct Rect;

// The fused stage for the context's state, or null where polygons need another list. Called where their stages are
// picked, after the depth test's.
SwFusedSpanProc SwPickFusedSpan(const GlContext& ctx);

// Whether the buffers that a triangle's rows inside `bounds` reach let the fused stage draw them, and if so where
// those rows lie. Buffers may change between triangles without a change of state, so each triangle asks.
bool SwLocateRows(GlContext& ctx, const Rect& bounds, SwRowAddresses& rows);

}  // namespace zrv::gl
