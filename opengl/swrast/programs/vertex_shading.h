// The interpreter as a context's vertex-shader back end.
#pragma once

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;
struct VsSymbol;

// Fills VertexShaderProcs, the software pipeline's program slots and BindVertexShader, before the layer attaches.
void ProgInstallSoftwareShaderProcs(GlContext& ctx);

// The interpreter's procedure for a new value of a variant that its form reads.
void ProgVsSetConstant(GlContext& ctx, VertexShaderRecord& record, const VsSymbol& variant);

}  // namespace zrv::gl
