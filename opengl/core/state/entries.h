// Each topic of the GL state keeps its entries to itself, and puts them into a dispatch table.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void InstallFragmentEntries(DispatchTable& table);
void InstallRasterEntries(DispatchTable& table);
void InstallFogEntries(DispatchTable& table);
void InstallEnableEntries(DispatchTable& table);
void InstallClientStateEntries(DispatchTable& table);
void InstallAttribStackEntries(DispatchTable& table);
void InstallDrawBufferEntries(DispatchTable& table);
void InstallFrameEntries(DispatchTable& table);

}  // namespace zrv::gl
