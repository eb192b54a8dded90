// Where the vertices that the processor transforms are rasterised on the second generation.
#pragma once

namespace zrv::gl {

struct GlContext;

// The ChooseRasterPath slot. The processor rasterises what it transforms; when it takes over from the engine, the
// depth buffer is handed to it and the pickers choose again.
void G2ChooseRasterPath(GlContext& ctx);
// The SelectPrimitivePaths slot: the software pipeline's rows.
void G2SelectPrimitivePaths(GlContext& ctx);

}  // namespace zrv::gl
