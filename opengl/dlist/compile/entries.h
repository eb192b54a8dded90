// Each topic of the compile functions keeps its entries to itself, and puts them into the compile table.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void InstallFixedCompileEntries(DispatchTable& table);
void InstallVariableCompileEntries(DispatchTable& table);
void InstallClientDataCompileEntries(DispatchTable& table);

}  // namespace zrv::gl
