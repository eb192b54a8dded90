// The texts by which a context describes itself.
#pragma once

namespace zrv::gl {

struct GlContext;

// Lists the extensions that the context's adapter supports and whose commands are in its immediate table, and takes
// out of its tables the commands of the extensions that it does not list.
void IcdBuildExtensionString(GlContext& ctx);

// Ends the renderer string with the kind of processor.
void IcdAppendProcessorSuffix(GlContext& ctx);

}  // namespace zrv::gl
