// Each topic of the vertex commands keeps its entries to itself, and puts them into a dispatch table.
#pragma once

namespace zrv::gl {

struct DispatchTable;

void InstallIndexEntries(DispatchTable& table);
void InstallSelectionEntries(DispatchTable& table);
void InstallGenericAttributeEntries(DispatchTable& table);
void InstallArrayPointerEntries(DispatchTable& table);
void InstallInterleavedArrayEntry(DispatchTable& table);
void InstallArrayDrawEntries(DispatchTable& table);
void InstallMeshDrawEntries(DispatchTable& table);

}  // namespace zrv::gl
