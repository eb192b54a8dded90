// Enters an instruction's operands in the register table: the destination's register decides which register the
// instruction writes (outputs are written through a temporary), and every source becomes a use of its register.
#pragma once

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

// False when memory runs out or an operand names a register that the compiler cannot have.
[[nodiscard]] bool RecordOperands(IrProgram& program, IrInstruction* instruction);

}  // namespace zrv::gl
