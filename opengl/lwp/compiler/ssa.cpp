/*
 * Links source operands to the instructions that produce their values. LwpBuildSsa depends on its
 * order: the dominators give the frontiers that LwpPlacePhis follows and the tree that the
 * renaming walks, and the renaming fills in PHIs that are already placed. During the walk, the top
 * of a register's rename stack is the definition in force. A read that finds the stack empty gets
 * an implicit definition in that block, or the whole pass fails.
 */
#include "opengl/lwp/compiler/ssa.h"

#include "opengl/lwp/compiler/dominators.h"
#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {
namespace {

// The definition that a register read before any other gets; null when memory runs out or the register has none.
IrInstruction* CreateImplicitDefinition(IrProgram& program, IrRegister* reg) {
  const IrMemory& memory = program.memory;
  IrInstruction* definition = nullptr;
  // A temporary with fixedDefinition set is loaded, any other gets a zero-one instruction. A
  // register that fits no branch gives null, which makes the renaming fail.
  if (reg->IsTemporary()) {
    definition = reg->fixedDefinition ? CreateLoadTemp(memory, program.counters, reg)
                                      : CreateRegisterZeroOne(memory, program.counters, reg);
  } else if (reg->IsInterpolated()) {
    definition = CreateLoadInterp(memory, program.counters, reg);
  } else if (reg->IsPviOrPsc()) {
    definition = CreateLoadTemp(memory, program.counters, reg);
  } else if (reg->IsPreloaded()) {
    definition = CreateLoadConst(memory, program.counters, reg);
  }
  if (definition != nullptr && !AddDefinition(memory, reg, definition)) {
    // It is in no block yet, so it is freed here.
    memory.Delete(definition);
    return nullptr;
  }
  return definition;
}

// Walks the dominator tree depth first. What the stacks hold when a block is entered comes from
// the blocks that dominate it, so those definitions reach it on every path.
class Renamer {
 public:
  explicit Renamer(IrProgram& program) : program_(program), memory_(program.memory) {}

  bool Rename(IrBlock* block) {
    if (!RenameInstructions(block) || !FillSuccessorPhis(block)) return false;
    IrArray<IrBlock*>& children = block->children;
    // The first child, then the others from the last back to the second.
    for (uint32_t i = 0; i < children.count; ++i) {
      if (!Rename(children[i == 0 ? 0 : children.count - i])) return false;
    }
    // The children read this block's definitions, so popping waits until they are done.
    PopRenameStacks(memory_, block);
    return true;
  }

 private:
  // Gives the register a definition when its stack is empty, placed before the given instruction.
  IrInstruction* Top(IrRegister* reg, IrBlock* block, IrInstruction* before) {
    if (reg->renameStack != nullptr) return reg->renameStack->definition;
    IrInstruction* definition = CreateImplicitDefinition(program_, reg);
    if (definition == nullptr) return nullptr;
    // The definition lands above the instruction being visited, where the walk in
    // RenameInstructions will not meet it, so it has to be pushed here.
    BlockInsertBefore(block, before, definition);
    if (!PushRenameDefinition(memory_, reg, definition, block)) return nullptr;
    return definition;
  }

  bool RenameInstructions(IrBlock* block) {
    for (IrInstruction* instruction : block->instructions) {
      // A PHI's sources come from the predecessors, not from the definitions above it.
      uint32_t sources = instruction->IsPhi() ? 0 : instruction->SourceCount();
      // Sources go before destinations: an instruction that reads and writes R1 must link to the
      // older R1, not to itself.
      for (uint32_t s = 1; s <= sources; ++s) {
        IrRegister* reg = instruction->registerObject[s];
        if (reg == nullptr) continue;
        IrInstruction* definition = Top(reg, block, instruction);
        if (definition == nullptr) return false;
        instruction->SetOperandLink(s, definition);
      }
      for (uint32_t d = 0; d < instruction->DestinationCount(); ++d) {
        IrRegister* reg = instruction->registerObject[d];
        if (reg != nullptr && !PushRenameDefinition(memory_, reg, instruction, block)) return false;
      }
    }
    return true;
  }

  bool FillSuccessorPhis(IrBlock* block) {
    for (IrBlock* successor : block->successors) {
      // Operand 0 is the destination, so the predecessor with index 1 fills operand 2.
      uint32_t operand = uint32_t(PredecessorIndex(successor, block)) + 1;
      for (IrInstruction* phi : successor->instructions) {
        if (phi->IsEntryMarker()) continue;
        // PHIs stand right behind the entry marker, so the first other instruction ends the
        // search.
        if (!phi->IsPhi()) break;
        if (operand >= kOperandLinkCount) return false;
        IrRegister* reg = phi->registerObject[0];
        // A path on which the temporary is never written brings its implicit value from here.
        IrInstruction* definition = Top(reg, block, &block->exitMarker);
        if (definition == nullptr || !AddUse(memory_, reg, phi)) return false;
        phi->SetOperandLink(operand, definition);
        // Operands from kOperandCount up have a link but no register object.
        if (operand < kOperandCount) phi->SetRegisterObject(operand, reg);
      }
    }
    return true;
  }

  IrProgram& program_;
  const IrMemory& memory_;
};

}  // namespace

bool PushRenameDefinition(const IrMemory& memory, IrRegister* reg, IrInstruction* definition, IrBlock* block) {
  if (reg->renameStack != nullptr && reg->renameStack->tag != nullptr && reg->renameStack->tag == block) return false;
  // The older cell stays linked below and is on top again once this one is popped.
  RenameCell* cell = memory.New<RenameCell>();
  if (cell == nullptr) return false;
  *cell = {.definition = definition, .tag = nullptr, .next = reg->renameStack};
  reg->renameStack = cell;
  return true;
}

bool LwpPlacePhis(IrProgram& program) {
  const IrMemory& memory = program.memory;
  // hasPhi is indexed by block number, so every number has to be below this count.
  uint32_t blockCount = program.counters.blockNumber;
  auto* hasPhi = static_cast<uint8_t*>(memory.Allocate(blockCount));
  if (hasPhi == nullptr) return false;
  bool ok = true;
  for (IrRegister* reg : program.registers.registers) {
    if (!reg->IsTemporary() || program.globalTemporaries[uint32_t(reg->copyNumber)] == 0) continue;
    std::memset(hasPhi, 0, blockCount);
    // Every definition's frontier, and the frontiers of the PHIs placed on the way.
    for (uint32_t i = 0; ok && i < reg->definitions.count; ++i) {
      // AddDefinition below lengthens the list that this loop runs over. If the frontier of a
      // definition's block is {4} and that of block 4 is {6}, the PHI placed in 4 is visited in
      // turn and puts one in 6. hasPhi allows one PHI per block and register, which ends the loop.
      IrBlock* block = reg->definitions[i]->block;
      if (block == nullptr) continue;
      for (IrBlock* candidate : block->frontier) {
        if (hasPhi[candidate->number] != 0) continue;
        hasPhi[candidate->number] = 1;
        IrInstruction* phi = CreatePhi(memory, program.counters, reg);
        if (phi == nullptr || !AddDefinition(memory, reg, phi)) {
          memory.Delete(phi);
          ok = false;
          break;
        }
        BlockInsertFirst(candidate, phi);
      }
    }
    if (!ok) break;
  }
  memory.Release(hasPhi);
  return ok;
}

bool LwpRenameValues(IrProgram& program) {
  Renamer renamer(program);
  return renamer.Rename(program.entry);
}

bool LwpBuildSsa(IrProgram& program) {
  DominatorState* state = CreateDominatorState(program);
  if (state == nullptr) return false;
  bool ok = ComputeDominators(*state) && LwpPlacePhis(program) && LwpRenameValues(program);
  ReleaseDominatorState(state);
  return ok;
}

}  // namespace zrv::gl
