// The third generation's state hooks: all of them for a new context, and the two sets of the transform-dependent
// slots that the dispatch installers switch between.
#pragma once

namespace zrv::gl {

struct GlContext;

void G3InstallStateHooks(GlContext& ctx);
void G3InstallTclStateHooks(GlContext& ctx);
void G3InstallNonTclStateHooks(GlContext& ctx);

}  // namespace zrv::gl
