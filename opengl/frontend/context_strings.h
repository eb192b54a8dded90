// The extension string, and the commands that a context offers with it.
#pragma once

namespace zrv::gl {

struct GlContext;

// Lists the extensions that the context's adapter supports and whose commands are in its immediate table, and takes
// out of its tables the commands of the extensions that it does not list.
void IcdBuildExtensionString(GlContext& ctx);

}  // namespace zrv::gl
