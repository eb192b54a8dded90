// Which of a shader's compiled records this context runs: the one cached for the present two-sided state, or a fresh
// compilation when there is none.
#pragma once

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// The caller holds the hardware lock if the context shares objects. False without memory.
[[nodiscard]] bool G2SelectCompiledVertexShader(GlContext& ctx, VertexShaderRecord& shader);

}  // namespace zrv::gl
