// The programs that the main set draws the fixed-function pipeline with: the vertex program generated for the state
// key, with its constants in the vertex bank, and the texture environment's pixel program.
#pragma once

namespace zrv::gl {

struct GlContext;

// False when the state needs a program that the card cannot run: the software pipeline must transform.
[[nodiscard]] bool G4BindFixedFunctionProgram(GlContext& ctx);
// Gives back the blocks that the set was bound to.
void G4ReleaseDrawPrograms(GlContext& ctx);

}  // namespace zrv::gl
