// Translates an IL program into the compiler's graph: declarations become loads and fetches in the entry block,
// opcodes with an instruction of their own become that instruction, and every other opcode is expanded by its
// script, structured control flow into blocks and edges.
#pragma once

#include "opengl/lwp/compiler/il_reader.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

struct LwpStateSet;

// Walks the program from the reader's cursor to its end, between the entry and the exit block. The state set
// supplies the vertex streams of input declarations and the samplers' state; without one, a vertex input
// declaration fails. False when memory runs out, the reader faults, or an operand names no register.
[[nodiscard]] bool LwpTranslateIL(IrProgram& program, IlReader& reader, const LwpStateSet* state);

}  // namespace zrv::gl
