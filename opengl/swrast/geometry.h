// What the front end calls to give a context the software pipeline's first half.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// The defaults, which a layer may then replace.
void SwInstallGeometryProcs(GlContext& ctx);
void InstallRasterPosProcs(GlContext& ctx);

// glBegin, glEnd, the three position entries, the name stack, glPNTriangles, the raster position, glRect and feedback.
void SwInstallGeometryEntries(DispatchTable& table);
void InstallRasterPosEntries(DispatchTable& table);
void InstallFeedbackEntries(DispatchTable& table);

}  // namespace zrv::gl
