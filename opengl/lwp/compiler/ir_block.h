// The blocks of the control-flow graph: each holds its instructions between an entry and an exit marker, its edges,
// and what the dominance computation finds; the structured kinds record the blocks of their loop or if.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_list.h"
#include "opengl/lwp/compiler/ir_memory.h"
#include "opengl/lwp/compiler/ir_register.h"

namespace zrv::gl {

struct IrProgram;

enum class IrBlockKind : uint8_t {
  kSimple,
  kEntry,
  kExit,
  kLoopHeader,
  kLoopFooter,
  kPostLoopFooter,
  kIfHeader,
  kIfFooter,
  kBreak,
  kContinue,
};

inline constexpr uint32_t kUnnumbered = 1024;  // the depth-first number of a block not reached yet

struct IrBlock : IrNode {
  IrBlock(IrCounters& counters, IrBlockKind kind);

  uint32_t number;
  IrList<IrInstruction> instructions;
  uint32_t wordA = 0, wordB = 0;
  IrArray<IrBlock*> successors;
  IrArray<IrBlock*> predecessors;
  uint32_t numberCopy;
  uint32_t visited = 0;
  uint32_t depthFirstNumber = kUnnumbered;
  uint32_t savedDepthFirstNumber = kUnnumbered;
  IrBlock* immediateDominator = nullptr;
  IrArray<IrBlock*> children;  // in the dominator tree
  IrArray<IrBlock*> frontier;  // the dominance frontier; a block may be listed more than once
  std::array<std::array<uint8_t, kMaxTemporaries>, 3> flags{};  // per temporary number; the third: defined here
  IrInstruction entryMarker;
  IrInstruction exitMarker;
  bool endsInBreak = false;
  bool endsInContinue = false;

  IrBlockKind kind;
  IrInstruction* lastEntryInstruction = nullptr;  // entry
  int32_t counterRegisterNumber = 0;              // loop header
  IrBlock* parentLoop = nullptr;                  // loop header
  IrBlock* loopFooter = nullptr;                  // loop header
  IrBlock* postLoopFooter = nullptr;              // loop header
  IrBlock* header = nullptr;                      // loop footers and if footer
  IrInstruction* condition = nullptr;             // if header
  uint32_t relationalOperator = 0;                // if header
  IrBlock* thenStart = nullptr;                   // if header
  IrBlock* elseStart = nullptr;                   // if header
  IrBlock* ifFooter = nullptr;                    // if header
  IrBlock* parentIf = nullptr;                    // if header
  IrBlock* target = nullptr;                      // break and continue

  uint32_t WordA() const { return wordA; }
  uint32_t WordB() const { return wordB; }
  bool IsEntry() const { return kind == IrBlockKind::kEntry; }
  bool IsExit() const { return kind == IrBlockKind::kExit; }
  bool IsLoopHeader() const { return kind == IrBlockKind::kLoopHeader; }
  bool IsLoopFooter() const { return kind == IrBlockKind::kLoopFooter; }
  bool IsBreak() const { return kind == IrBlockKind::kBreak; }
  bool IsContinue() const { return kind == IrBlockKind::kContinue; }
  bool EndsInBreak() const { return endsInBreak; }
  bool EndsInContinue() const { return endsInContinue; }
  void MarkEndsInBreak() {
    if (kind != IrBlockKind::kIfHeader) endsInBreak = true;
  }
  void MarkEndsInContinue() {
    if (kind != IrBlockKind::kIfHeader) endsInContinue = true;
  }
  IrBlock* FollowingBlock() const;
  bool HasSuccessors() const { return !successors.Empty(); }
  bool HasListC() const { return !children.Empty(); }
  bool HasListD() const { return !frontier.Empty(); }
  bool SameBlockNumber(const IrBlock* block) const { return number == block->number; }
  bool OtherBlockNumber(const IrBlock* block) const { return number != block->number; }
  // False when memory runs out.
  [[nodiscard]] bool AddSuccessor(const IrMemory& memory, IrBlock* block) { return successors.Append(memory, block); }
  [[nodiscard]] bool AddPredecessor(const IrMemory& memory, IrBlock* block) {
    return predecessors.Append(memory, block);
  }
  [[nodiscard]] bool AddToListC(const IrMemory& memory, IrBlock* block) { return children.Append(memory, block); }
  [[nodiscard]] bool AddToListD(const IrMemory& memory, IrBlock* block) { return frontier.Append(memory, block); }
  // Entry block: behind the last entry instruction, which it becomes.
  void AppendEntryInstruction(IrInstruction* instruction);

  void ReleaseLists(const IrMemory& memory);
};

// Null when memory runs out; the caller places the blocks in the program's list.
IrBlock* CreateBlock(IrProgram& program, IrBlockKind kind = IrBlockKind::kSimple);
// The header; its footer and post-loop footer hang from it.
IrBlock* CreateLoop(IrProgram& program, int32_t counterRegisterNumber, IrBlock* parentLoop);
// The header, whose condition compares (number1, file1) with (number2, file2); its footer hangs from it.
IrBlock* CreateIf(IrProgram& program, uint32_t relationalOperator, int32_t number1, IrFile file1, int32_t number2,
                  IrFile file2, IrBlock* parentIf);
IrBlock* CreateBreak(IrProgram& program, IrBlock* target);
IrBlock* CreateContinue(IrProgram& program, IrBlock* target);
void DestroyBlock(const IrMemory& memory, IrBlock* block);
// Both ends of an edge; false when memory runs out.
[[nodiscard]] bool AddEdge(const IrMemory& memory, IrBlock* from, IrBlock* to);

void BlockAppend(IrBlock* block, IrInstruction* instruction);
void BlockInsertFirst(IrBlock* block, IrInstruction* instruction);
void BlockInsertBefore(IrBlock* block, IrInstruction* position, IrInstruction* instruction);
int32_t PredecessorIndex(const IrBlock* block, const IrBlock* predecessor);
IrBlock* FirstUnnumberedSuccessor(const IrBlock* block);
// Takes the top definition off the rename stack of every destination of the block's instructions.
void PopRenameStacks(const IrMemory& memory, IrBlock* block);
IrBlock* ThenEnd(const IrBlock* ifHeader);
IrBlock* ElseEnd(IrBlock* ifHeader);

}  // namespace zrv::gl
