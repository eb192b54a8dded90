// The texts by which a context describes itself, as far as a layer writes them.
#pragma once

namespace zrv::gl {

struct GlContext;

// Ends the renderer string with the kind of processor.
void IcdAppendProcessorSuffix(GlContext& ctx);

}  // namespace zrv::gl
