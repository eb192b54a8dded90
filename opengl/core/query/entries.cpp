/*
 * Fills the dispatch table by calling five installers in turn, and sets a context's evaluator
 * procs through another.
 */
#include "opengl/core/query/entries.h"

namespace zrv::gl {

void CoreInstallQueryEntries(DispatchTable& table) {
  InstallGetEntries(table);
  InstallParameterQueries(table);
  InstallFogCoordEntries(table);
  InstallMapEntries(table);
  InstallEvalEntries(table);
}

void CoreInstallQueryProcs(GlContext& ctx) { InstallEvalProcs(ctx); }

}  // namespace zrv::gl
