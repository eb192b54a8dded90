// Setting up and releasing the vertex arrays, and the entries of the vertex commands.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// Once the layer's limits are known. Answers false when memory runs out.
[[nodiscard]] bool CoreInitArrayState(GlContext& ctx);
// Also after a CoreInitArrayState that failed. The arrays let go of their object buffers, too.
void CoreFreeArrayScratch(GlContext& ctx);

void CoreInstallVertexEntries(DispatchTable& table);

}  // namespace zrv::gl
