// Sets an IR instruction's operand fields from the IL operand it translates: the source selects, whole negation and
// absolute value, and the destination's clamp and written components, each combined with the components that an
// expansion asks for.
#pragma once

#include <array>
#include <cstdint>

#include "opengl/lwp/compiler/il_program.h"
#include "opengl/lwp/compiler/ir_instruction.h"

namespace zrv::gl {

// The components that an expansion pushes before an operand: x, y, z, w as 0-3.
struct IlComponentStack {
  static constexpr uint32_t kCapacity = 16;

  std::array<uint32_t, kCapacity> entries{};
  uint32_t depth = 0;

  bool Empty() const { return depth == 0; }
  // False, with nothing pushed, when the stack is full.
  bool Push(uint32_t component) {
    if (depth == kCapacity) return false;
    entries[depth++] = component & 3;
    return true;
  }
  uint32_t Pop() { return entries[--depth]; }
  void Clear() { depth = 0; }
};

// Without a stack, or with an empty one, the source reads its IL selects in order; with one, the four entries on
// top choose among them, the last pushed for w. Whatever else the stack holds is discarded.
void LwpApplySourceSelect(IlComponentStack* stack, const IlOperand* source, uint32_t operand,
                          IrInstruction* instruction);
// Every component on the stack, and every component whose write mode is 0, is masked; the stack is emptied.
// Components written with 0.0 or 1.0 keep their marks.
void LwpApplyWriteMask(IlComponentStack* stack, const IlOperand* destination, IrInstruction* instruction);

}  // namespace zrv::gl
