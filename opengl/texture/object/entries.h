// The shares of TexInstallEntries, and of TexInitTextureState.
#pragma once

namespace zrv::gl {

// Lets each group of texture commands put its own handlers into the dispatch table, so that the
// handlers can stay private to their files, and lets two groups prepare their state.
struct DispatchTable;
struct GlContext;

void TexInstallNameEntries(DispatchTable& table);
void TexInstallParameterEntries(DispatchTable& table);
void TexInstallEnvironmentEntries(DispatchTable& table);
void TexInstallTexGenEntries(DispatchTable& table);
void TexInstallImageEntries(DispatchTable& table);
void TexInstallSubImageEntries(DispatchTable& table);
void TexInstallCopyEntries(DispatchTable& table);

void TexInitEnvironments(GlContext& ctx);
void TexInitTexGen(GlContext& ctx);

}  // namespace zrv::gl
