// Whether the chip or the software rasteriser draws, and the primitive procedures and vertex layout that follow.
#pragma once

namespace zrv::gl {

struct GlContext;

// The slots of the same names.
void G3ChooseRasterPath(GlContext& ctx);
void G3SelectPrimitivePaths(GlContext& ctx);
void G3PickPointProcs(GlContext& ctx);
void G3PickLineProcs(GlContext& ctx);
void G3PickTriangleProcs(GlContext& ctx);
void G3PickRasterProcs(GlContext& ctx);

// Installs the six into the context, or only the first two when the context always draws in software.
void G3InstallRasterPathProcs(GlContext& ctx);

}  // namespace zrv::gl
