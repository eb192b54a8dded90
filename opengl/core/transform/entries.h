// Each topic of transform and lighting keeps its GL entries to itself, and puts them into a dispatch table.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void InstallMatrixEntries(DispatchTable& table);
void InstallViewportEntries(DispatchTable& table);
void InstallLightEntries(DispatchTable& table);
void InstallMaterialEntries(DispatchTable& table);

}  // namespace zrv::gl
