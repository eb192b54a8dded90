// Compiling the values of invariants and variants into display lists.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void DlInstallVertexShaderEntries(DispatchTable& compileTable);

}  // namespace zrv::gl
