// Each file of vertex-shader commands puts its own into the table.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void InstallShaderObjectEntries(DispatchTable& table);
void InstallShaderRecordingEntries(DispatchTable& table);
void InstallShaderValueEntries(DispatchTable& table);
void InstallVariantArrayEntries(DispatchTable& table);
void InstallParameterBindingEntries(DispatchTable& table);
void InstallSymbolQueryEntries(DispatchTable& table);

}  // namespace zrv::gl
