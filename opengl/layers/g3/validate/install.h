// What context initialisation installs of path selection, validation and emulation, and what the context's end
// releases of it.
#pragma once

namespace zrv::gl {

struct GlContext;

void G3InstallValidationProcs(GlContext& ctx);
void G3ReleaseValidationRecords(GlContext& ctx);

}  // namespace zrv::gl
