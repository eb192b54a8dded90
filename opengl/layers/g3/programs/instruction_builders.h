// The third generation's encoding of generated vertex programs, and their listing.
#pragma once

#include <cstdint>
#include <cstdio>

#include "opengl/state/generator_state.h"

namespace zrv::gl {

// Fills VpBuildInstruction and PrintVertexProgram.
void G3InstallInstructionBuilders(VertexProgramProcs& procs);

// A diagnostic. Answers the number of instructions.
uint32_t G3PrintVertexProgram(const VertexProgramBuilder& builder, std::FILE* stream);

}  // namespace zrv::gl
