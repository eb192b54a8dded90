// Choosing the procedures and the dispatch entries with which the first generation draws.
#pragma once

namespace zrv::gl {

struct GlContext;

// Fills the slots that draw and, if the engine may transform, has it do so.
void G1InitDrawPaths(GlContext& ctx);

// Both work from G1DerivedState.
void G1SelectRenderProcs(GlContext& ctx);
void G1SetupArrayFormats(GlContext& ctx);

// Puts the software pipeline's entries into the immediate table, and makes CoreValidateState the ValidateProc.
void G1InstallSoftwareDispatch(GlContext& ctx);

}  // namespace zrv::gl
