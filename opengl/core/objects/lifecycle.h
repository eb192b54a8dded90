// Releasing a context's objects, and the entries of the object commands.
#pragma once

namespace zrv::gl {

struct DispatchTable;
struct GlContext;

// After the arrays have let go of their buffers, and while the context's device is still open.
void CoreFreeObjects(GlContext& ctx);

void CoreInstallObjectEntries(DispatchTable& table);

}  // namespace zrv::gl
