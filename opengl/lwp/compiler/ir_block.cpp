/*
 * Builds the blocks of the control-flow graph and keeps their instruction lists, edges and
 * structure links in step. Every block brackets its instructions between two markers that are
 * members of the block itself, and insertions are placed relative to those markers. Loops and ifs
 * are made as a group of linked blocks, or not at all when an allocation fails. A loop arrives
 * with the edges among its own blocks, while an if has none yet, so its branches must be connected
 * afterwards.
 */
#include "opengl/lwp/compiler/ir_block.h"

#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {
namespace {

// The end of a chain of blocks that FollowingBlock walks while there are successors.
IrBlock* ChainEnd(IrBlock* block) {
  // A nested loop or if is crossed in one step, because FollowingBlock goes from its header to its
  // closing block. A null start is returned as null.
  while (block != nullptr && block->HasSuccessors()) {
    IrBlock* next = block->FollowingBlock();
    if (next == nullptr) break;
    block = next;
  }
  return block;
}

}  // namespace

IrBlock::IrBlock(IrCounters& counters, IrBlockKind kind)
    : number(counters.blockNumber++),
      numberCopy(number),
      entryMarker(IrClass::kEntryMarker, ENTRY, counters.instructionSerial++),
      exitMarker(IrClass::kExitMarker, EXIT, counters.instructionSerial++),
      kind(kind) {
  instructions.ListAppend(&entryMarker);
  instructions.ListAppend(&exitMarker);
  entryMarker.block = this;
  exitMarker.block = this;
  // With the entry marker as the starting point, the first AppendEntryInstruction needs no special
  // case. Other kinds leave this pointer null, so that method works on the entry block only.
  if (IsEntry()) lastEntryInstruction = &entryMarker;
}

IrBlock* IrBlock::FollowingBlock() const {
  // Successor 0 of a loop header is its post-loop footer already, but an if header needs ifFooter,
  // as its successors lead into the branches.
  if (kind == IrBlockKind::kLoopHeader) return postLoopFooter;
  if (kind == IrBlockKind::kIfHeader) return ifFooter;
  return successors.Empty() ? nullptr : successors[0];
}

void IrBlock::AppendEntryInstruction(IrInstruction* instruction) {
  // Inserting behind the last one keeps entry instructions in call order and ahead of whatever
  // BlockAppend has added.
  instructions.ListInsertAfter(lastEntryInstruction, instruction);
  lastEntryInstruction = instruction;
  instruction->block = this;
}

void IrBlock::ReleaseLists(const IrMemory& memory) {
  successors.Release(memory);
  predecessors.Release(memory);
  children.Release(memory);
  frontier.Release(memory);
}

IrBlock* CreateBlock(IrProgram& program, IrBlockKind kind) {
  return program.memory.New<IrBlock>(program.counters, kind);
}

IrBlock* CreateLoop(IrProgram& program, int32_t counterRegisterNumber, IrBlock* parentLoop) {
  const IrMemory& memory = program.memory;
  IrBlock* header = CreateBlock(program, IrBlockKind::kLoopHeader);
  IrBlock* footer = CreateBlock(program, IrBlockKind::kLoopFooter);
  IrBlock* post = CreateBlock(program, IrBlockKind::kPostLoopFooter);
  if (header == nullptr || footer == nullptr || post == nullptr) {
    DestroyBlock(memory, header);
    DestroyBlock(memory, footer);
    DestroyBlock(memory, post);
    return nullptr;
  }
  header->counterRegisterNumber = counterRegisterNumber;
  header->parentLoop = parentLoop;
  header->loopFooter = footer;
  header->postLoopFooter = post;
  footer->header = header;
  post->header = header;
  // The order fixes the edge indices: the footer is predecessor 0 of both the header and the
  // post-loop footer, and the header is predecessor 1 of the latter. PredecessorIndex reports
  // these positions.
  if (!AddEdge(memory, footer, header) || !AddEdge(memory, footer, post) || !AddEdge(memory, header, post)) {
    DestroyBlock(memory, header);
    DestroyBlock(memory, footer);
    DestroyBlock(memory, post);
    return nullptr;
  }
  return header;
}

IrBlock* CreateIf(IrProgram& program, uint32_t relationalOperator, int32_t number1, IrFile file1, int32_t number2,
                  IrFile file2, IrBlock* parentIf) {
  IrBlock* header = CreateBlock(program, IrBlockKind::kIfHeader);
  IrBlock* footer = CreateBlock(program, IrBlockKind::kIfFooter);
  IrInstruction* condition = CreateCompare(program.memory, program.counters);
  if (header == nullptr || footer == nullptr || condition == nullptr) {
    DestroyBlock(program.memory, header);
    DestroyBlock(program.memory, footer);
    // The condition is in no list yet, so destroying the header would not free it. Once appended,
    // it goes with its block.
    program.memory.Delete(condition);
    return nullptr;
  }
  header->relationalOperator = relationalOperator;
  header->parentIf = parentIf;
  header->ifFooter = footer;
  header->condition = condition;
  footer->header = header;
  // Sources sit in operands 1 and 2, since operand 0 is the destination slot and a compare has
  // none.
  condition->registerNumber[1] = number1;
  condition->registerFile[1] = file1;
  condition->registerNumber[2] = number2;
  condition->registerFile[2] = file2;
  BlockAppend(header, condition);
  return header;
}

IrBlock* CreateBreak(IrProgram& program, IrBlock* target) {
  IrBlock* block = CreateBlock(program, IrBlockKind::kBreak);
  if (block != nullptr) block->target = target;
  return block;
}

IrBlock* CreateContinue(IrProgram& program, IrBlock* target) {
  IrBlock* block = CreateBlock(program, IrBlockKind::kContinue);
  if (block != nullptr) block->target = target;
  return block;
}

void DestroyBlock(const IrMemory& memory, IrBlock* block) {
  if (block == nullptr) return;
  // The markers live inside the block and must leave the list first, or destroying the list would
  // free them as separate allocations.
  block->entryMarker.Unlink();
  block->exitMarker.Unlink();
  // The markers' neighbours were joined, so what is left hangs between the sentinels.
  block->instructions.ListDestroyAll(memory);
  block->ReleaseLists(memory);
  memory.Delete(block);
}

bool AddEdge(const IrMemory& memory, IrBlock* from, IrBlock* to) {
  // A false result can leave the successor recorded without its predecessor, so CreateLoop
  // discards all its blocks then.
  return from->AddSuccessor(memory, to) && to->AddPredecessor(memory, from);
}

void BlockAppend(IrBlock* block, IrInstruction* instruction) {
  block->instructions.ListInsertBefore(&block->exitMarker, instruction);
  instruction->block = block;
}

void BlockInsertFirst(IrBlock* block, IrInstruction* instruction) {
  block->instructions.ListInsertAfter(&block->entryMarker, instruction);
  instruction->block = block;
}

void BlockInsertBefore(IrBlock* block, IrInstruction* position, IrInstruction* instruction) {
  block->instructions.ListInsertBefore(position, instruction);
  instruction->block = block;
}

int32_t PredecessorIndex(const IrBlock* block, const IrBlock* predecessor) {
  for (uint32_t i = 0; i < block->predecessors.count; ++i) {
    if (block->predecessors[i] == predecessor) return int32_t(i);
  }
  return -1;
}

IrBlock* FirstUnnumberedSuccessor(const IrBlock* block) {
  for (IrBlock* successor : block->successors) {
    if (successor->visited == 0) return successor;
  }
  return nullptr;
}

void PopRenameStacks(const IrMemory& memory, IrBlock* block) {
  for (IrInstruction* instruction : block->instructions) {
    // One cell is popped per destination, which balances only if renaming pushed exactly one for
    // each. Exports count no destination, so the output register in their operand 0 is left alone.
    for (uint32_t d = 0; d < instruction->DestinationCount(); ++d) {
      IrRegister* reg = instruction->registerObject[d];
      if (reg == nullptr || reg->renameStack == nullptr) continue;
      RenameCell* top = reg->renameStack;
      reg->renameStack = top->next;
      memory.Release(top);
    }
  }
}

IrBlock* ThenEnd(const IrBlock* ifHeader) { return ChainEnd(ifHeader->thenStart); }

IrBlock* ElseEnd(IrBlock* ifHeader) {
  // Without an else branch the header itself counts as the end of that side.
  return ifHeader->elseStart == nullptr ? ifHeader : ChainEnd(ifHeader->elseStart);
}

}  // namespace zrv::gl
