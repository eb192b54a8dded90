/*
 * Frees a context's objects family by family and gathers the entries of all the families into one
 * dispatch table.
 */
#include "opengl/core/objects/lifecycle.h"

#include "opengl/context/context.h"
#include "opengl/core/objects/buffer_group.h"
#include "opengl/core/objects/entries.h"
#include "opengl/core/objects/name_table.h"
#include "opengl/state/object_state.h"

namespace zrv::gl {

void CoreFreeObjects(GlContext& ctx) {
  CoreFreeBufferRegions(ctx);
  CoreFreeMemObjects(ctx);
  // The context's pointer is cleared before the table is destroyed, so it does not lead to freed
  // memory, and a second call passes null.
  CoreDestroyNameTable(ctx, std::exchange(ctx.objects->timestamps, nullptr));
  CoreDestroyNameTable(ctx, std::exchange(ctx.objects->queries, nullptr));
  CoreReleaseObjectBuffers(ctx);
}

void CoreInstallObjectEntries(DispatchTable& table) {
  InstallObjectBufferEntries(table);
  InstallArrayObjectEntries(table);
  InstallAttributeArrayEntries(table);
  InstallOcclusionQueryEntries(table);
  InstallTimestampEntries(table);
  InstallMapTextureEntry(table);
  InstallMemObjectEntries(table);
  InstallMemQueryEntries(table);
  InstallBufferRegionEntries(table);
}

}  // namespace zrv::gl
