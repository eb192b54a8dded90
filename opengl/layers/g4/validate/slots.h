// The fourth generation's wiring: which of the layer's procedures go into which slots of a context, and which state
// hooks it installs.
#pragma once

namespace zrv::gl {

struct GlContext;

// At attach, once the layer's records are made: the command buffer's procedures, the start of a context, the
// program, texture, surface and pixel procedures.
void G4InstallAttachProcs(GlContext& ctx);
// While the context is initialised: the draws and the fixed-function programs' procedures.
void G4InstallDrawingProcs(GlContext& ctx);
// Again whenever the transform path changes, whose hooks depend on it.
void G4InstallStateHooks(GlContext& ctx);
void G4InstallTextureProcs(GlContext& ctx);

}  // namespace zrv::gl
