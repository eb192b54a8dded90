// Static single assignment over the program's registers: PHI instructions where the definitions of a temporary that
// some block reads before defining it meet, and every source operand linked to the instruction whose value it reads.
// The registers themselves stay as they are; the links are what the scheduler and the encoders follow.
#pragma once

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_register.h"

namespace zrv::gl {

struct IrProgram;

// Dominators, PHI placement and renaming. False when memory runs out or a register that has no value of its own is
// read before any definition.
[[nodiscard]] bool LwpBuildSsa(IrProgram& program);
[[nodiscard]] bool LwpPlacePhis(IrProgram& program);
[[nodiscard]] bool LwpRenameValues(IrProgram& program);
// Pushes a cell for the definition unless the top cell carries the same block; false when it did not push.
bool PushRenameDefinition(const IrMemory& memory, IrRegister* reg, IrInstruction* definition, IrBlock* block);

}  // namespace zrv::gl
