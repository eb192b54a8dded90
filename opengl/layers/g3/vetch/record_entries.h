// The recording table's entries of the colour, normal, texture-coordinate, vertex and material commands, and the
// compare entries of the material commands.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void G3VetchInstallAttributeRecords(DispatchTable& emit);
void G3VetchInstallMaterialEntries(DispatchTable& compare, DispatchTable& emit);

}  // namespace zrv::gl
