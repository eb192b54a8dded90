// What other code needs of the rasterisation state.
#pragma once

namespace zrv::gl {

struct GlContext;

// The PreparePolygonStipple slot: packs the stipple's bytes into row words.
void CorePackPolygonStipple(GlContext& ctx);

// Opens the range of attenuated point sizes up to the largest that the layer draws.
void CoreResetPointSizeRange(GlContext& ctx);

}  // namespace zrv::gl
