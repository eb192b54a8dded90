// The two sets of entries of a fourth-generation context: the layer's own, which write vertices for the card, and the
// software pipeline's.
#pragma once

namespace zrv::gl {

struct GlContext;

// The InstallImmediateDispatch slot. Writes the layer's entries unless the table only waits to be handed over.
void G4InstallImmediateDispatch(GlContext& ctx);
// Run when validation moves the context to the software pipeline.
void G4InstallSoftwareDispatch(GlContext& ctx);

}  // namespace zrv::gl
