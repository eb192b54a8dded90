// The IL side of programs generated from fixed-function state: the declared inputs, the output registers, and the
// builders that encode each operation of the generator.
#pragma once

#include <cstdint>

#include "opengl/state/generator_state.h"

namespace zrv::gl {

// Fills PrintVertexProgram, AssignVertexProgramOutputs and VpBuildInstruction.
void G4InstallIlVertexProgramProcs(VertexProgramProcs& procs);

// Maps the inputs (into the context's layouts) and the outputs, appends a declaration for each input register and
// answers the number of input registers.
uint32_t G4AssignVertexProgramOutputs(GlContext& ctx, VertexProgramBuilder& builder);

// The words that open and close the stream of a generated program.
void G4BeginIlVertexProgram(VertexProgramBuilder& builder);
void G4EndIlVertexProgram(VertexProgramBuilder& builder);

}  // namespace zrv::gl
