// The validation of a third-generation context on the vertex engine's path: what changed is derived again, the paths
// and procedures are chosen, the queued hooks run and the dirty register groups are written.
#pragma once

namespace zrv::gl {

struct GlContext;

void G3ValidateState(GlContext& ctx);
// The same passes for a context whose vertex program or shader runs on the engine: nothing hands over to the shader
// mode's validation, which calls this, and no fixed-function program is chosen.
void G3ValidateStateInShaderMode(GlContext& ctx);
// The validator once the context has gone to the software pipeline.
void G3ValidateSoftwareState(GlContext& ctx);
// Whether the bound textures are resident and the pixel shader can run.
bool G3TexturesReady(GlContext& ctx);

}  // namespace zrv::gl
