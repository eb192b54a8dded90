// The entries of the state queries, the fog coordinate and the evaluators.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// All of the following, for the immediate table's template.
void CoreInstallQueryEntries(DispatchTable& table);
void CoreInstallQueryProcs(GlContext& ctx);

void InstallGetEntries(DispatchTable& table);
void InstallParameterQueries(DispatchTable& table);
void InstallFogCoordEntries(DispatchTable& table);
void InstallMapEntries(DispatchTable& table);
void InstallEvalEntries(DispatchTable& table);

void InstallEvalProcs(GlContext& ctx);

}  // namespace zrv::gl
