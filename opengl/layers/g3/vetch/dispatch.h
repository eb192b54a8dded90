// The third generation's entries in the recorder's two process-wide tables: the same for every context, so that
// writing them again changes nothing.
#pragma once

namespace zrv::gl {

struct GlContext;

// The layer's InstallVetchDispatch.
void G3InstallVetchDispatch(GlContext& ctx);

}  // namespace zrv::gl
