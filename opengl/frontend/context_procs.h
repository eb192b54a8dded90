// The context procedures that tie a context to its command buffer and its drawable, and those by which the drawable
// services reach the folders above them.
#pragma once

namespace zrv::gl {

struct GlContext;

void IcdInstallContextProcs(GlContext& ctx);

}  // namespace zrv::gl
