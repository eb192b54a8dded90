// The third generation's entries in the recorder's two process-wide tables: the same for every context, so that
// writing them again changes nothing.
#pragma once

namespace zrv::gl {

struct GlContext;

// The layer's InstallVetchDispatch.
void G3InstallVetchDispatch(GlContext& ctx);
// Puts the recorder's slots into a context that the engine transforms for, and starts the recorder for it.
void G3JoinVetch(GlContext& ctx);

}  // namespace zrv::gl
