// The interpreter as a context's vertex-shader back end.
#pragma once

namespace zrv::gl {

struct GlContext;

// Fills VertexShaderProcs, the software pipeline's program slots and BindVertexShader, before the layer attaches.
void ProgInstallSoftwareShaderProcs(GlContext& ctx);

}  // namespace zrv::gl
