/*
 * Operands come in as file and number and leave as pointers to register objects, with the
 * definition and use lists of those registers kept in step.
 */
#include "opengl/lwp/compiler/record_operands.h"

namespace zrv::gl {

bool RecordOperands(IrProgram& program, IrInstruction* instruction) {
  const IrMemory& memory = program.memory;
  IrRegisterTable& table = program.registers;
  if (instruction->DestinationCount() != 0) {
    const IrFile file = IrFile(instruction->registerFile[0]);
    const int32_t number = instruction->registerNumber[0];
    IrRegister* deciding = nullptr;
    // A register already in the table takes a further write, one created here its first. Either
    // call may answer with another register, and that one gets the definition.
    if (IrRegister* known = table.Find(file, number); known != nullptr) {
      deciding = known->RouteFurtherWrite(instruction, program);
    } else if (IrRegister* created = table.CreateRegister(memory, file, number, program.interpolators)) {
      deciding = created->RouteWrite(instruction, program);
    }
    if (deciding == nullptr || !AddDefinition(memory, deciding, instruction)) return false;
    instruction->SetRegisterObject(0, deciding);
  }
  for (uint32_t s = 1; s <= instruction->SourceCount() && s < kOperandCount; ++s) {
    IrRegister* read = table.FindOrCreateRegister(memory, IrFile(instruction->registerFile[s]),
                                                  instruction->registerNumber[s], program.interpolators);
    // A failure here leaves the definition and the earlier uses recorded.
    if (read == nullptr || !AddUse(memory, read, instruction)) return false;
    instruction->SetRegisterObject(s, read);
  }
  return true;
}

}  // namespace zrv::gl
