// What the front end calls to give a context vertex shaders.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

void ProgInstallVertexShaderEntries(DispatchTable& table);

// Fills the context's procedures through which the state table answers for the vertex shaders.
void ProgInstallVertexShaderQueries(GlContext& ctx);

// After the layer has put in its VertexShaderProcs.
[[nodiscard]] bool ProgCreateVertexShaderTable(GlContext& ctx);

// Variants hold object buffers, so these two come before the context gives those up.
void ProgFreeVertexShaderTable(GlContext& ctx);
void ProgShareVertexShaderTable(GlContext& ctx, GlContext& source);

}  // namespace zrv::gl
