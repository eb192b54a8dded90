// Which vertex shader runs: the bound vertex program's while those are enabled, else the application's.
#pragma once

namespace zrv::gl {

struct GlContext;
struct VertexShaderRecord;

// A record is replaced whenever it is recorded anew, so only its name may be kept.
VertexShaderRecord& CurrentVertexShader(const GlContext& ctx);
VertexShaderRecord& BoundVertexShader(const GlContext& ctx);

// After either of the two enables has changed. Takes the lock itself.
void ProgSelectCurrentShader(GlContext& ctx);

}  // namespace zrv::gl
