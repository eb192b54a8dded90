// The first generation's wiring: which of the layer's procedures go into which slots of a context, and which state
// hooks it installs.
#pragma once

namespace zrv::gl {

struct GlContext;

// Before the layer's blocks are made: the start of a context, and what frees it and its caches.
void G1InstallLifetimeProcs(GlContext& ctx);
// At attach, once the blocks are made: the command buffer's and the patch list's procedures.
void G1InstallAttachProcs(GlContext& ctx);
// While the context is initialised: the state hooks, the state emitters, the surface, texture, pixel and occlusion
// procedures.
void G1InstallInitProcs(GlContext& ctx);

void G1InstallStateHooks(GlContext& ctx);
// The hooks that differ between the two transform paths.
void G1InstallTclStateHooks(GlContext& ctx);
void G1InstallNonTclStateHooks(GlContext& ctx);

}  // namespace zrv::gl
