// Lowers the operand modifiers that the shader unit cannot express into instructions of their own: constant
// selects, complement, bias, times 2, sign, divide and partial negation of a source run before the instruction in a
// compiler temporary; a result scale and forced 0.0 or 1.0 components of a destination run after it. Literal vectors
// become literal constant registers, one for each distinct set of values, loaded in the entry block.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/ir_list.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {

// Each routine takes compiler temporaries from `temporaries` (numbered -n in file R) and leaves in the operand what
// the instruction itself expresses: whole negation, absolute value and the selects of an operand it still reads.
// A source that a scalar operation may read (`scalarReader`) also moves an absolute constant into a temporary.
// False when memory runs out, when a register type names no register file, or when literal registers run out.
[[nodiscard]] bool LowerSourceModifiers(IrProgram& program, IrList<IrInstruction>& before, IlOperand& operand,
                                        int32_t& temporaries, bool scalarReader);
// The instruction writes the whole temporary; the last instruction appended writes the named destination with the
// operand's own write mask and clamp.
[[nodiscard]] bool LowerDestinationModifiers(IrProgram& program, IrList<IrInstruction>& after, IlOperand& operand,
                                             int32_t& temporaries);

// Makes the source read its first `count` values from a literal register. An operand that no register can supply
// is left as it was; false only when the register cannot be had.
[[nodiscard]] bool SetSourceLiteral(IrInstruction* instruction, IrProgram& program, uint32_t operand, uint32_t count,
                                    const std::array<float, 4>& values);
// The first literal register that holds every value, or a new one with its load in the entry block; null when
// memory or the literal bank runs out.
IrRegister* FindOrCreateLiteral(IrProgram& program, uint32_t count, const std::array<float, 4>& values);

}  // namespace zrv::gl
