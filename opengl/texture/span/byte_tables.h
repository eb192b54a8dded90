// The pixel transfer worked out in advance for all 256 values of an unsigned byte. A table is built when it is first
// needed after a change of the state.
#pragma once

namespace zrv::gl {

struct GlContext;

// These bring one of ctx.pixel->tables up to date. The first holds only while the colour matrix is idle, as no channel
// then depends on another.
void PixBuildRgbaModifyTables(GlContext& ctx);
void PixBuildIndexToRgbaTables(GlContext& ctx);
void PixBuildIndexModifyTable(GlContext& ctx);

}  // namespace zrv::gl
