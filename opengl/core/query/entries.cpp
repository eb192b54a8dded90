#include "opengl/core/query/entries.h"

namespace zrv::gl {

void CoreInstallQueryEntries(DispatchTable& table) {
  InstallGetEntries(table);
  InstallParameterQueries(table);
  InstallPolygonStippleQuery(table);
  InstallTextureQueries(table);
  InstallRasterPosEntries(table);
  InstallFeedbackEntries(table);
  InstallFogCoordEntries(table);
  InstallMapEntries(table);
  InstallEvalEntries(table);
}

void CoreInstallQueryProcs(GlContext& ctx) {
  InstallRasterPosProcs(ctx);
  InstallEvalProcs(ctx);
}

}  // namespace zrv::gl
