// The second generation's wiring: which of the layer's procedures go into which slots of a context, and which state
// hooks it installs.
#pragma once

namespace zrv::gl {

struct GlContext;

// At attach, once the layer's blocks are made: the command buffer's procedures and the start of a context.
void G2InstallAttachProcs(GlContext& ctx);
// While the context is initialised: the hooks that both transform paths share, then the row of the path it starts on.
void G2InstallStateHooks(GlContext& ctx);
// Puts the vertex engine's forms into the hooks that it keeps up to date.
void G2InstallTclStateHooks(GlContext& ctx);
// Puts the software path's forms into the hooks that the two paths share, and empties those of the vertex engine
// alone. The others are left as they are.
void G2InstallNonTclStateHooks(GlContext& ctx);
// While the context is initialised: the state emitters, the surface, texture, pixel, bitmap, accumulation, occlusion
// and list replay procedures.
void G2InstallInitProcs(GlContext& ctx);
// Puts the recorder's slots into a context that the engine transforms for, and starts the recorder for it.
void G2JoinVetch(GlContext& ctx);

}  // namespace zrv::gl
