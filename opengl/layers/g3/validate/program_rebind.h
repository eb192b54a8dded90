// A fragment program bound in place of another that reads the same coordinate sets and samples the same targets:
// between the objects of a scene that is often all that changes, and only the pixel shader follows it.
#pragma once

namespace zrv::gl {

struct GlContext;

// True when the change was only that and the program's compiled form is now loaded, which leaves the engine's outputs
// and the registers to be written; false, with nothing of the pass done that it must not repeat, otherwise.
bool G3FollowRetakenFragmentProgram(GlContext& ctx);
// Kept at the end of each pass on the fixed functions' path, for the next one to compare with; forgotten, with which
// programs' constants still hold, on the software pipeline's path.
void G3KeepFragmentProgramNeeds(GlContext& ctx);
void G3ForgetFragmentProgramNeeds(GlContext& ctx);
// At the start of each pass: what the programs' constants come from may have changed, unless only programs were bound
// since the last pass.
void G3FollowFragmentConstantSources(GlContext& ctx);

}  // namespace zrv::gl
