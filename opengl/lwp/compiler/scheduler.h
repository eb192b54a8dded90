// List scheduling of every block: the instructions are reordered over the block's dependences and packed into issue
// groups of one vector (or fetch) and one scalar instruction, the first of a pair marked as sharing its ALU slot.
#pragma once

#include <cstdint>

#include "opengl/lwp/compiler/ir_instruction.h"
#include "opengl/lwp/compiler/ir_list.h"
#include "opengl/lwp/compiler/ir_memory.h"

namespace zrv::gl {

struct IrBlock;
struct IrProgram;

// Kinds of dependence edge: a value read through an operand link, and an order that the block's registers need
// (a later write of a register that an earlier instruction reads or writes, a read that no link names).
inline constexpr uint32_t kValueEdge = 0;
inline constexpr uint32_t kOrderEdge = 1;

struct ScheduleNode : IrNode {
  IrInstruction* instruction = nullptr;
  uint32_t index = 0;  // in block order
  int32_t height = 0;  // the longest path from here to the end of the block
  int32_t priority = 0;
  int32_t issueCycle = -1;
  int32_t earliestCycle = 0;
  uint32_t predecessorCount = 0;
  IrArray<ScheduleNode*> successors;
  IrArray<uint32_t> edgeKinds;
  IrArray<int32_t> edgeLatencies;
};

struct IssueGroup {
  ScheduleNode* vector = nullptr;  // or a fetch
  ScheduleNode* scalar = nullptr;
};

enum class GroupState : uint32_t { kEmpty, kVector, kScalar, kFull };

struct LwpScheduler {
  const IrMemory* memory = nullptr;
  GroupState groupState = GroupState::kEmpty;
  IrBlock* block = nullptr;
  uint32_t nodeCount = 0;
  ScheduleNode* nodes = nullptr;
  int32_t cycle = 0;
  IssueGroup current;
  IrList<ScheduleNode> ready;  // by priority
  IrList<ScheduleNode> waiting;
  IrList<ScheduleNode> deferred;
  IrList<ScheduleNode> leadingPseudo;
  IrList<ScheduleNode> trailingPseudo;
  IrArray<IssueGroup> groups;  // the last formed on top
};

// False when memory runs out; the blocks scheduled so far keep their new order, the others their old one.
[[nodiscard]] bool LwpScheduleBlocks(IrProgram& program);
[[nodiscard]] bool LwpScheduleBlock(LwpScheduler& scheduler, IrBlock* block);
[[nodiscard]] bool LwpBuildDependenceGraph(LwpScheduler& scheduler, IrBlock* block);
int32_t LwpEdgeLatency(const IrInstruction* producer, const IrInstruction* consumer, uint32_t kind);

}  // namespace zrv::gl
