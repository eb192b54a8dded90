/*
 * Reorders a block by simulating its issue cycle by cycle over a dependence graph.
 * LwpScheduleBlock builds the graph, FormGroup fills one group per call until no node is ready,
 * and Rebuild writes the groups back. A node whose last predecessor has issued goes to waiting or
 * ready, and passes through deferred when the open group cannot take it. The block stays untouched
 * until Rebuild, so a failure keeps its old order. Operand links must be set beforehand, since the
 * value edges come from them.
 */
#include "opengl/lwp/compiler/scheduler.h"

#include "opengl/lwp/compiler/ir_program.h"

namespace zrv::gl {
namespace {

// Both tests are opcode ranges, so they rest on the order of the opcode enumeration.
bool SetsPredicate(const IrInstruction* instruction) {
  uint32_t op = instruction->opcode;
  return (op >= PRED_SETE_PUSH_V && op <= PRED_SETGE_PUSH_V) || (op >= PRED_SETE && op <= PRED_SET_RST);
}

IrRegister* Written(const IrInstruction* instruction) {
  return instruction->ResultCount() == 0 ? nullptr : instruction->registerObject[0];
}

bool Reads(const IrInstruction* instruction, const IrRegister* reg) {
  for (uint32_t s = 1; s <= instruction->SourceCount() && s < kOperandCount; ++s) {
    if (instruction->registerObject[s] == reg) return true;
  }
  return false;
}

// Whether j must stay behind i although it reads no value of i through a link: the registers are shared by every
// value that the renaming gave them, and the predicate by every instruction that sets or obeys it.
bool MustFollow(const IrInstruction* i, const IrInstruction* j) {
  // Pseudo instructions are ordered by value edges alone.
  if (i->IsPseudo() || j->IsPseudo()) return false;
  IrRegister* writtenByI = Written(i);
  IrRegister* writtenByJ = Written(j);
  if (writtenByJ != nullptr && (writtenByJ == writtenByI || Reads(i, writtenByJ))) return true;
  if (writtenByI != nullptr) {
    for (uint32_t s = 1; s <= j->SourceCount() && s < kOperandCount; ++s) {
      // A linked read needs no order edge: its producer gives a value edge, and an earlier writer
      // of the register is held before that producer by the test above.
      if (j->registerObject[s] == writtenByI && j->operandLink[s] == nullptr) return true;
    }
  }
  bool iPredicate = SetsPredicate(i), jPredicate = SetsPredicate(j);
  // Two instructions that merely obey the predicate may swap; a setter keeps its place against
  // other setters and against those that obey.
  return (iPredicate && (jPredicate || j->predicateMode != 0)) || (jPredicate && i->predicateMode != 0);
}

bool HasEdge(const ScheduleNode& from, const ScheduleNode* to) {
  for (ScheduleNode* successor : from.successors) {
    if (successor == to) return true;
  }
  return false;
}

// The three arrays run parallel, one entry per edge. An append that fails midway leaves them
// uneven, so the caller has to give up the graph.
bool AddEdge(const IrMemory& memory, ScheduleNode& from, ScheduleNode& to, uint32_t kind) {
  return from.successors.Append(memory, &to) && from.edgeKinds.Append(memory, kind) &&
         from.edgeLatencies.Append(memory, LwpEdgeLatency(from.instruction, to.instruction, kind));
}

void InsertReady(LwpScheduler& scheduler, ScheduleNode* node) {
  node->priority = node->height;
  for (ScheduleNode* other : scheduler.ready) {
    // The strict comparison puts a node behind those of equal priority: a 2 entering 3, 2, 2, 1
    // lands before the 1.
    if (other->priority < node->priority) {
      scheduler.ready.ListInsertBefore(other, node);
      return;
    }
  }
  scheduler.ready.ListAppend(node);
}

ScheduleNode* TakeFirst(IrList<ScheduleNode>& list) {
  ScheduleNode* node = list.First();
  if (node != nullptr) node->Unlink();
  return node;
}

void Issue(LwpScheduler& scheduler, ScheduleNode* node) {
  node->issueCycle = node->earliestCycle = scheduler.cycle;
  for (uint32_t e = 0; e < node->successors.count; ++e) {
    ScheduleNode* successor = node->successors[e];
    // A producer read through two operands has two edges, counted twice in predecessorCount and
    // taken off twice here.
    --successor->predecessorCount;
    // The latest predecessor decides: issues at cycles 2 and 5 with latency 1 give 6.
    successor->earliestCycle = std::max(successor->earliestCycle, node->issueCycle + node->edgeLatencies[e]);
    if (successor->predecessorCount != 0) continue;
    if (successor->earliestCycle > scheduler.cycle) {
      scheduler.waiting.ListAppend(successor);
    } else {
      InsertReady(scheduler, successor);
    }
  }
}

bool TryIssue(LwpScheduler& scheduler, ScheduleNode* node) {
  IrInstruction* instruction = node->instruction;
  // Pseudo instructions take no slot and leave groupState alone; those without successors go to
  // the end of the block, the others to its start.
  if (instruction->IsPseudo()) {
    (node->successors.Empty() ? scheduler.trailingPseudo : scheduler.leadingPseudo).ListPrepend(node);
    Issue(scheduler, node);
    return true;
  }
  // A fetch takes the vector half but never pairs, so it fills its group alone.
  bool fetch = instruction->IsFetch();
  bool scalar = instruction->IsScalar() && !fetch;
  // An instruction that takes both halves of its slot (three sources, a load of zeros and ones) shares it with none.
  bool pairs = !fetch && instruction->PairsInSlot();
  switch (scheduler.groupState) {
    case GroupState::kFull: return false;
    case GroupState::kVector:
      if (!scalar || !pairs) return false;
      break;
    case GroupState::kScalar:
      if (scalar || !pairs) return false;
      break;
    case GroupState::kEmpty: break;
  }
  (scalar ? scheduler.current.scalar : scheduler.current.vector) = node;
  if (scheduler.groupState != GroupState::kEmpty || !pairs) {
    scheduler.groupState = GroupState::kFull;
  } else {
    scheduler.groupState = scalar ? GroupState::kScalar : GroupState::kVector;
  }
  Issue(scheduler, node);
  return true;
}

// Nodes that have come due enter ready before the deferred ones, which therefore land behind them
// at equal height.
void AdvanceCycle(LwpScheduler& scheduler) {
  scheduler.groupState = GroupState::kEmpty;
  ++scheduler.cycle;
  for (auto it = scheduler.waiting.ListBegin(); it != scheduler.waiting.ListEnd();) {
    ScheduleNode* node = it.Deref();
    if (node->earliestCycle > scheduler.cycle) {
      ++it;
      continue;
    }
    it = scheduler.waiting.ListErase(it);
    InsertReady(scheduler, node);
  }
  while (ScheduleNode* node = TakeFirst(scheduler.deferred)) InsertReady(scheduler, node);
}

bool FormGroup(LwpScheduler& scheduler) {
  scheduler.current = {};
  // The first real instruction tried finds the group empty and is accepted, so the schedule moves
  // forward. Refused nodes go to deferred, or this loop would take them again at once.
  while (ScheduleNode* node = TakeFirst(scheduler.ready)) {
    if (!TryIssue(scheduler, node)) {
      scheduler.deferred.ListAppend(node);
    } else if (scheduler.groupState == GroupState::kFull) {
      break;
    }
  }
  // A group is empty when only pseudo instructions issued, which is why Rebuild tests both halves.
  if (!scheduler.groups.Append(*scheduler.memory, scheduler.current)) return false;
  // This brings the deferred nodes back; the loop below then passes idle cycles without adding
  // groups. If ready is still empty after it, nothing is left to issue.
  AdvanceCycle(scheduler);
  while (scheduler.ready.ListIsEmpty() && !scheduler.waiting.ListIsEmpty()) AdvanceCycle(scheduler);
  return true;
}

// Each list holds its nodes in reverse issue order, so inserting each behind the entry marker restores the order.
void InsertPseudo(IrBlock* block, IrList<ScheduleNode>& list) {
  while (ScheduleNode* node = TakeFirst(list)) BlockInsertFirst(block, node->instruction);
}

// Works from the back, since each insertion lands right behind the entry marker: groups {v0, s0}
// and {v1} go in as v1, s0, v0 and read v0, s0, v1. All but the markers are erased first, so an
// instruction that was never issued would vanish from the block.
void Rebuild(LwpScheduler& scheduler, IrBlock* block) {
  IrList<IrInstruction>& instructions = block->instructions;
  for (auto it = instructions.ListBegin(); it != instructions.ListEnd();) {
    it = it.Deref()->IsMarker() ? ++it : instructions.ListErase(it);
  }
  InsertPseudo(block, scheduler.trailingPseudo);
  for (uint32_t g = scheduler.groups.count; g-- > 0;) {
    IssueGroup group = scheduler.groups[g];
    if (group.scalar != nullptr) {
      group.scalar->instruction->SetCoIssued(false);
      BlockInsertFirst(block, group.scalar->instruction);
    }
    if (group.vector != nullptr) {
      group.vector->instruction->SetCoIssued(group.scalar != nullptr);
      BlockInsertFirst(block, group.vector->instruction);
    }
  }
  InsertPseudo(block, scheduler.leadingPseudo);
}

// Runs after a failure too, when nodes may still be linked. They were built by placement new, so
// their destructors are called by hand. Zeroing the group count keeps that array's storage for the
// next block.
void ReleaseNodes(LwpScheduler& scheduler) {
  const IrMemory& memory = *scheduler.memory;
  for (uint32_t i = 0; i < scheduler.nodeCount; ++i) {
    ScheduleNode& node = scheduler.nodes[i];
    node.Unlink();
    node.successors.Release(memory);
    node.edgeKinds.Release(memory);
    node.edgeLatencies.Release(memory);
    node.~ScheduleNode();
  }
  for (IrList<ScheduleNode>* list : {&scheduler.ready, &scheduler.waiting, &scheduler.deferred,
                                     &scheduler.leadingPseudo, &scheduler.trailingPseudo}) {
    list->ListInit();
  }
  memory.Release(scheduler.nodes);
  scheduler.nodes = nullptr;
  scheduler.nodeCount = 0;
  scheduler.groups.count = 0;
}

}  // namespace

// One cycle for both kinds keeps the two ends of an edge out of the same group.
int32_t LwpEdgeLatency(const IrInstruction*, const IrInstruction*, uint32_t kind) {
  return kind == kValueEdge || kind == kOrderEdge ? 1 : 0;
}

bool LwpBuildDependenceGraph(LwpScheduler& scheduler, IrBlock* block) {
  const IrMemory& memory = *scheduler.memory;
  uint32_t count = 0;
  for (IrInstruction* instruction : block->instructions) count += instruction->IsMarker() ? 0 : 1;
  scheduler.block = block;
  scheduler.nodes = static_cast<ScheduleNode*>(memory.Allocate(count * sizeof(ScheduleNode)));
  if (scheduler.nodes == nullptr) return false;
  scheduler.nodeCount = count;
  uint32_t index = 0;
  for (IrInstruction* instruction : block->instructions) {
    if (instruction->IsMarker()) continue;
    ScheduleNode* node = new (&scheduler.nodes[index]) ScheduleNode();
    node->instruction = instruction;
    node->index = index++;
  }
  for (uint32_t j = 0; j < count; ++j) {
    ScheduleNode& consumer = scheduler.nodes[j];
    for (uint32_t s = 1; s <= consumer.instruction->SourceCount() && s < kOperandLinkCount; ++s) {
      IrInstruction* producer = consumer.instruction->GetOperandLink(s);
      // Searching only below j makes every edge point forward, so the graph has no cycle. A PHI
      // linked through a loop to a later instruction of its own block gets no edge, nor does a
      // producer in another block.
      for (uint32_t i = 0; producer != nullptr && i < j; ++i) {
        if (scheduler.nodes[i].instruction == producer && !AddEdge(memory, scheduler.nodes[i], consumer, kValueEdge)) {
          return false;
        }
      }
    }
    for (uint32_t i = 0; i < j; ++i) {
      ScheduleNode& earlier = scheduler.nodes[i];
      if (MustFollow(earlier.instruction, consumer.instruction) && !HasEdge(earlier, &consumer) &&
          !AddEdge(memory, earlier, consumer, kOrderEdge)) {
        return false;
      }
    }
  }
  // Going backwards, each successor's height is final before it is read: a chain a, b, c with
  // latency 1 gets 2, 1, 0.
  for (uint32_t n = count; n-- > 0;) {
    ScheduleNode& node = scheduler.nodes[n];
    for (uint32_t e = 0; e < node.successors.count; ++e) {
      ScheduleNode* successor = node.successors[e];
      ++successor->predecessorCount;
      node.height = std::max(node.height, successor->height + node.edgeLatencies[e]);
    }
  }
  return true;
}

bool LwpScheduleBlock(LwpScheduler& scheduler, IrBlock* block) {
  bool ok = LwpBuildDependenceGraph(scheduler, block);
  if (ok) {
    for (uint32_t i = 0; i < scheduler.nodeCount; ++i) {
      if (scheduler.nodes[i].predecessorCount == 0) scheduler.ready.ListAppend(&scheduler.nodes[i]);
    }
    scheduler.groupState = GroupState::kEmpty;
    scheduler.cycle = 0;
    while (ok && !scheduler.ready.ListIsEmpty()) ok = FormGroup(scheduler);
    // Rebuild reaches the instructions through the nodes, so it has to run before ReleaseNodes.
    if (ok) Rebuild(scheduler, block);
  }
  ReleaseNodes(scheduler);
  return ok;
}

bool LwpScheduleBlocks(IrProgram& program) {
  LwpScheduler scheduler;
  scheduler.memory = &program.memory;
  bool ok = true;
  for (IrBlock* block : program.blocks) {
    if (block->instructions.ListCount() > 2 && !LwpScheduleBlock(scheduler, block)) {
      ok = false;
      break;
    }
  }
  scheduler.groups.Release(program.memory);
  return ok;
}

}  // namespace zrv::gl
