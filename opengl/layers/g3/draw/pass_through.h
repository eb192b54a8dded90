// The vertex engine's program and input format while the processor transforms: each vertex that the software
// pipeline finished arrives in the layout that the primitive paths chose, and the program hands every input on to the
// output of the same number.
#pragma once

#include <cstdint>

namespace zrv::gl {

struct GlContext;

// The streams, input and output formats of the chosen layout, in the shadow; nothing is sent.
void G3SetupPassThroughVertexFormat(GlContext& ctx);
// Sets the format up and sends it with the program, which goes to the engine unless it holds it already.
void G3BindPassThroughVertexProgram(GlContext& ctx);

// A copy, fill or pixel rectangle leaves the engine with its own program, streams and state.
void G3ForgetDrawState(GlContext& ctx);
// Before the first draw packet after such a rectangle: the draw state and the program again.
void G3RestoreDrawState(GlContext& ctx);
// With the full state at the start of each buffer, while the processor transforms.
void G3ResendPassThroughProgram(GlContext& ctx);
inline constexpr uint32_t kG3NoPassThroughProgram = 0;

}  // namespace zrv::gl
