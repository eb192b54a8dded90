// The entries that the first generation writes into a context's immediate table.
#pragma once

namespace zrv::gl {

struct GlContext;

// The InstallImmediateDispatch slot: takes the context over from the software pipeline.
void G1InstallTclDispatch(GlContext& ctx);
// The slot of that name.
void G1InstallColorDispatch(GlContext& ctx, bool installNow);

// The entries that differ between the fast path's layouts and the vertex-buffer path.
void G1InstallPrimitiveEntries(GlContext& ctx);

}  // namespace zrv::gl
