/*
 * Keeps the registers of one compilation and redirects writes to output and interpolated
 * registers. The table finds a register by file and number or creates one, taking its class from
 * the file and its numbers from shared counters. RouteWrite turns such a write into one to a
 * compiler temporary and places an export of that temporary in the exit block; RouteFurtherWrite
 * reuses the temporary without another export. Interpolated registers can also get a load in the
 * entry block.
 */
#include "opengl/lwp/compiler/ir_register.h"

#include <optional>

#include "opengl/lwp/compiler/ir_block.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {
namespace {

// Files 4 (EI) and 23 (none) have no register.
std::optional<IrRegisterClass> ClassOf(IrFile file) {
  switch (file) {
    case kFileC:
    case kFileB:
    case kFileI:
    case kFileF: return IrRegisterClass::kConstant;
    case kFileK: return IrRegisterClass::kLiteral;
    case kFileR:
    case kFileV: return IrRegisterClass::kTemporary;
    case kFileEF:
    case kFileEZ:
    case kFileEM: return IrRegisterClass::kOutput;
    case kFileEP:
    case kFileES: return IrRegisterClass::kPositionOutput;
    case kFileEC: return IrRegisterClass::kColorOutput;
    case kFileINT:
    case kFileTEX:
    case kFileCL0:
    case kFileCL1:
    case kFileFOG:
    case kFileSNT: return IrRegisterClass::kInterpolated;
    case kFileA: return IrRegisterClass::kAddress;
    case kFilePVI: return IrRegisterClass::kPvi;
    case kFilePSC: return IrRegisterClass::kPsc;
    default: return std::nullopt;
  }
}

bool Contains(const IrArray<IrInstruction*>& list, const IrInstruction* instruction) {
  for (IrInstruction* entry : list) {
    if (entry->SameSerial(instruction)) return true;
  }
  return false;
}

}  // namespace

// Frees the rename cells and both arrays, but neither the instructions they point to nor the
// register itself.
void IrRegister::Destroy(const IrMemory& memory) {
  while (renameStack != nullptr) {
    RenameCell* next = renameStack->next;
    memory.Release(renameStack);
    renameStack = next;
  }
  uses.Release(memory);
  definitions.Release(memory);
}

void IrRegister::Renumber(int32_t& counter) {
  if (!IsTemporary()) return;
  // The old number is kept for one step: with hardwareNumber 5 and counter 2, the register gets 2,
  // remembers 5, and the counter becomes 3.
  previousHardwareNumber = hardwareNumber;
  hardwareNumber = counter++;
}

bool IrRegister::IsPreloaded() const {
  return kind == IrRegisterClass::kConstant || kind == IrRegisterClass::kLiteral || kind == IrRegisterClass::kAddress;
}

bool IrRegister::IsOutput() const {
  return kind == IrRegisterClass::kOutput || kind == IrRegisterClass::kPositionOutput ||
         kind == IrRegisterClass::kColorOutput;
}

// Returns the register that the writer ends up writing: this one for classes that need no routing,
// otherwise the temporary. Null means that a step failed, and the writer is then unchanged. Each
// routed call makes an export, so later writes belong in RouteFurtherWrite.
IrRegister* IrRegister::RouteWrite(IrInstruction* writer, IrProgram& program) {
  if (!IsOutput() && !IsInterpolated()) return this;
  const IrMemory& memory = program.memory;
  if (copyRegister == nullptr) {
    int32_t number = program.registers.counters.compilerTemporary;
    IrRegister* copy = program.registers.CreateRegister(memory, kFileR, number, program.interpolators);
    if (copy == nullptr) return nullptr;
    // Advanced only after creation succeeded, so a failure uses up no number.
    ++program.registers.counters.compilerTemporary;
    copyRegister = copy;
  }
  IrInstruction* exported = CreateExport(memory, program.counters, this);
  if (exported == nullptr) return nullptr;
  exported->BindRegister(1, copyRegister);
  if (!AddUse(memory, copyRegister, exported)) {
    // The export is not in a block yet, so deleting it is enough.
    memory.Delete(exported);
    return nullptr;
  }
  if (IsInterpolated()) {
    // hardwareNumber holds the slot that the interpolator map assigned, which can differ from the
    // register's own number.
    exported->registerNumber[0] = hardwareNumber;
    BlockAppend(program.exit, exported);
  } else {
    if (kind == IrRegisterClass::kColorOutput) exportInstruction = exported;
    BlockInsertFirst(program.exit, exported);
  }
  // The writer is changed last, once nothing can fail any more.
  writer->registerFile[0] = kFileR;
  writer->registerNumber[0] = copyRegister->registerNumber;
  return copyRegister;
}

IrRegister* IrRegister::RouteFurtherWrite(IrInstruction* writer, IrProgram& program) {
  if (!IsOutput() && !IsInterpolated()) return this;
  // An export already writes the real register; redirecting it would make it write the temporary
  // it is meant to read.
  if (writer->IsExport()) return this;
  if (copyRegister == nullptr) return RouteWrite(writer, program);
  writer->registerFile[0] = kFileR;
  writer->registerNumber[0] = copyRegister->registerNumber;
  return copyRegister;
}

bool IrRegister::CreateEntryLoad(IrProgram& program) {
  // True means that nothing failed, so a register that needs no load also succeeds.
  if (!IsInterpolated()) return true;
  IrInstruction* load = CreateLoadInterp(program.memory, program.counters, this);
  if (load == nullptr) return false;
  // Recorded before the load enters the block, so that on failure it can be deleted without
  // unlinking.
  if (!AddDefinition(program.memory, this, load)) {
    program.memory.Delete(load);
    return false;
  }
  program.entry->AppendEntryInstruction(load);
  return true;
}

void IrRegister::SetLoadDestination(IrInstruction* instruction) const {
  if (IsInterpolated()) instruction->registerNumber[0] = copyNumber;
}

void IrRegister::SetLiteralComponent(uint32_t c, float value) {
  literalPresent[c] = 1;
  literalValue[c] = value;
}

bool IrRegister::SuppliesComponent(uint32_t c) const {
  // A PVI register supplies only component 0, a PSC register each component, and the other classes
  // none.
  if (kind == IrRegisterClass::kPvi) return c == 0;
  return kind == IrRegisterClass::kPsc;
}

bool AddDefinition(const IrMemory& memory, IrRegister* reg, IrInstruction* instruction) {
  // False only when memory runs out; an instruction that is already listed counts as success and
  // is not added again.
  return Contains(reg->definitions, instruction) || reg->definitions.Append(memory, instruction);
}

bool AddUse(const IrMemory& memory, IrRegister* reg, IrInstruction* instruction) {
  return Contains(reg->uses, instruction) || reg->uses.Append(memory, instruction);
}

void ReplaceUse(IrRegister* reg, IrInstruction* old, IrInstruction* replacement) {
  // Stops at the first match, since AddUse enters an instruction once. Nothing changes when the
  // old one is absent.
  for (IrInstruction*& entry : reg->uses) {
    if (entry == old) {
      entry = replacement;
      return;
    }
  }
}

void IrRegisterTable::InitRegisterTable(bool vertexProgram) {
  vertex = vertexProgram;
  // Vertex programs count literals up from 0 and pixel programs count down from the bank size;
  // NextLiteralNumber steps before it returns.
  literalCounter = vertexProgram ? 0 : kLiteralBankSize;
  counters = {};
}

IrRegister* IrRegisterTable::Find(IrFile file, int32_t number, uint32_t* position) const {
  for (uint32_t i = 0; i < registers.count; ++i) {
    IrRegister* reg = registers[i];
    // Both must match, because the same number can exist in several files.
    if (reg->registerNumber == number && reg->file == file) {
      if (position != nullptr) *position = i;
      return reg;
    }
  }
  return nullptr;
}

IrRegister* IrRegisterTable::FindOrCreateRegister(const IrMemory& memory, IrFile file, int32_t number,
                                                  InterpolatorMap& map) {
  IrRegister* found = Find(file, number);
  return found != nullptr ? found : CreateRegister(memory, file, number, map);
}

IrRegister* IrRegisterTable::CreateRegister(const IrMemory& memory, IrFile file, int32_t number, InterpolatorMap& map) {
  std::optional<IrRegisterClass> kind = ClassOf(file);
  if (!kind) return nullptr;
  // Tested before allocating, which keeps each copyNumber below kMaxTemporaries.
  if (*kind == IrRegisterClass::kTemporary && counters.temporary >= int32_t(kMaxTemporaries)) return nullptr;
  int32_t slot = -1;
  if (*kind == IrRegisterClass::kInterpolated) {
    slot = map.AssignInterpolatorSlot(file, number);
    if (slot < 0) return nullptr;
  }
  IrRegister* reg = static_cast<IrRegister*>(memory.Allocate(sizeof(IrRegister)));
  if (reg == nullptr) return nullptr;
  new (reg) IrRegister{.kind = *kind, .registerNumber = number, .serial = counters.registerSerial, .file = file};
  // The counters below move only once the register is in the table, so a failed append leaves them
  // as they were.
  if (!registers.Append(memory, reg)) {
    memory.Delete(reg);
    return nullptr;
  }
  ++counters.registerSerial;
  switch (*kind) {
    case IrRegisterClass::kTemporary:
      // The two numbers differ by one: with the counter at 4, copyNumber is 4 and hardwareNumber
      // is 5.
      reg->copyNumber = counters.temporary++;
      reg->hardwareNumber = counters.temporary;
      break;
    case IrRegisterClass::kPositionOutput:
      ++counters.positionExports;
      reg->hardwareNumber = number;
      break;
    // EM registers are numbered in order of creation, whatever number was asked for; the other
    // outputs keep theirs.
    case IrRegisterClass::kOutput: reg->hardwareNumber = file == kFileEM ? ++counters.outputMemory : number; break;
    case IrRegisterClass::kInterpolated:
      ++counters.interpolants;
      reg->hardwareNumber = reg->copyNumber = slot;
      break;
    case IrRegisterClass::kAddress:
    case IrRegisterClass::kPvi:
    case IrRegisterClass::kPsc: reg->hardwareNumber = 0; break;
    default: reg->hardwareNumber = number; break;
  }
  return reg;
}

bool IrRegisterTable::CollectPreloaded(const IrMemory& memory, IrArray<IrRegister*>& into) const {
  for (IrRegister* reg : registers) {
    // On failure the registers collected so far remain in the caller's array.
    if (reg->IsPreloaded() && !into.Append(memory, reg)) return false;
  }
  return true;
}

int32_t IrRegisterTable::NextLiteralNumber() {
  int32_t next = vertex ? literalCounter + 1 : literalCounter - 1;
  // Number 0 is never given out. Vertex programs get 1 up to kLiteralBankSize - 1, pixel programs
  // the same range downwards. The counter stays put at the limit, so later calls return -1 too.
  if (next < 1 || next >= kLiteralBankSize) return -1;
  literalCounter = next;
  return next;
}

void IrRegisterTable::DestroyRegisters(const IrMemory& memory) {
  for (IrRegister* reg : registers) {
    reg->Destroy(memory);
    memory.Delete(reg);
  }
  // Only the count is reset; the array itself is left for ReleaseTable, which DestroyProgram calls
  // next.
  registers.count = 0;
}

}  // namespace zrv::gl
