// Each family of objects keeps its entries to itself, and puts them into a dispatch table.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void InstallObjectBufferEntries(DispatchTable& table);
void InstallArrayObjectEntries(DispatchTable& table);
void InstallAttributeArrayEntries(DispatchTable& table);
void InstallOcclusionQueryEntries(DispatchTable& table);
void InstallTimestampEntries(DispatchTable& table);
void InstallMapTextureEntry(DispatchTable& table);
void InstallMemObjectEntries(DispatchTable& table);
void InstallMemQueryEntries(DispatchTable& table);
void InstallBufferRegionEntries(DispatchTable& table);

void CoreFreeMemObjects(GlContext& ctx);
void CoreFreeBufferRegions(GlContext& ctx);

}  // namespace zrv::gl
